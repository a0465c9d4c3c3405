// The framework's wrappers of the common controls.
#ifndef __AFXCMN_H__
#define __AFXCMN_H__

#include <afxwin.h>
#include <commctrl.h>

class AFX_API CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  // Constructing does nothing beyond CWnd's constructor; the control window exists only after
  // Create.
  CSliderCtrl() {}
  virtual ~CSliderCtrl();
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetLineSize() const;
  int SetLineSize(int nSize);
  int GetPageSize() const;
  int SetPageSize(int nSize);
  int GetRangeMax() const;
  int GetRangeMin() const;
  void GetRange(int& nMin, int& nMax) const;
  // bRedraw defaults to FALSE here, in SetRangeMax, SetRange and ClearTics, so these changes do
  // not repaint unless asked.
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetPos() const;
  void SetPos(int nPos);
  void SetTicFreq(int nFreq);
  void ClearTics(BOOL bRedraw = FALSE);
};

#endif
