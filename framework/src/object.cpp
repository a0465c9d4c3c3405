/*
 * Keeps a registry of run-time class records: each AFX_CLASSINIT built during static
 * initialization pushes its CRuntimeClass onto a global list. FromName searches that list by name,
 * IsDerivedFrom follows base-class pointers, and CreateObject calls the stored factory.
 * AfxAssertFailed sends a message to the debugger and ends the process.
 */
#include <afx.h>
#include <stdio.h>
#include <stdlib.h>

static CRuntimeClass* g_pFirstClass = NULL;

void AfxAssertFailed(const char* file, int line)
{
    char sz[512];
    wsprintfA(sz, "Assertion failed: %s(%d)", file, line);
    OutputDebugStringA(sz);
    abort();
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    pNewClass->m_pNextClass = g_pFirstClass;
    // Later registrations go in front, so when two records share a name FromName finds the one
    // registered last.
    g_pFirstClass = pNewClass;
}

CObject* CRuntimeClass::CreateObject()
{
    // A class without a factory gives NULL.
    if (m_pfnCreateObject == NULL)
        return NULL;
    return (*m_pfnCreateObject)();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // A class counts as derived from itself; the walk ends at a class with no base.
    for (const CRuntimeClass* p = this; p != NULL; p = p->m_pBaseClass)
        if (p == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    for (CRuntimeClass* p = g_pFirstClass; p != NULL; p = p->m_pNextClass)
        if (lstrcmpA(p->m_lpszClassName, lpszClassName) == 0)
            return p;
    return NULL;
}

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, NULL, NULL, NULL};
static AFX_CLASSINIT _init_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
CObject::~CObject() {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}
