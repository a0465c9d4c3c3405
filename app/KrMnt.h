// KrMnt: the tray companion of the notebook camera.
#ifndef KRMNT_H
#define KRMNT_H

#include <afxwin.h>

class CMonitorApp : public CWinApp
{
public:
    CMonitorApp();
    virtual BOOL InitInstance();
};

#endif
