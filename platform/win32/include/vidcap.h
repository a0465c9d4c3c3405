/* Video capture: the filter's topology. Written for this project. */
#ifndef _VIDCAP_H
#define _VIDCAP_H
#include "ks.h"

DEFINE_GUID(IID_IKsTopologyInfo, 0x720D4AC0, 0x7533, 0x11D0, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00);

#ifdef __cplusplus
/* Slots follow IUnknown's three in declaration order. Category, connection and node indexes run
   from 0 up to one below the counts that the get_Num methods report. CreateNodeInstance asks a
   node for an interface by IID, as QueryInterface does. */
interface IKsTopologyInfo : public IUnknown {
  STDMETHOD(get_NumCategories)(DWORD* pdwNumCategories) PURE;
  STDMETHOD(get_Category)(DWORD dwIndex, GUID* pCategory) PURE;
  STDMETHOD(get_NumConnections)(DWORD* pdwNumConnections) PURE;
  STDMETHOD(get_ConnectionInfo)(DWORD dwIndex, KSTOPOLOGY_CONNECTION* pConnectionInfo) PURE;
  STDMETHOD(get_NodeName)(DWORD dwNodeId, WCHAR* pwchNodeName, DWORD dwBufSize, DWORD* pdwNameLen) PURE;
  STDMETHOD(get_NumNodes)(DWORD* pdwNumNodes) PURE;
  STDMETHOD(get_NodeType)(DWORD dwNodeId, GUID* pNodeType) PURE;
  STDMETHOD(CreateNodeInstance)(DWORD dwNodeId, REFIID iid, void** ppvObject) PURE;
};
#endif

#endif
