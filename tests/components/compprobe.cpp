// compprobe: a program on the framework that drives the instance manager and
// the tray icon for the system tests. Commands come from the command line
// (words; a "," word separates commands) and later as the text of a
// WM_COPYDATA sent to its hidden control window (one command per message).
// Every result is one line of debug output.
#include <afxwin.h>
#include <dlfcn.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OXInstanceManager.h"
#include "OXTaskbarIcon.h"

namespace {

void Log(const std::string& text) { OutputDebugStringA(text.c_str()); }

std::string Hex(const void* p)
{
    char sz[16];
    wsprintfA(sz, "0x%x", (unsigned)(UINT_PTR)p);
    return sz;
}

std::string Num(unsigned long n) { return std::to_string(n); }

const char* MouseName(UINT msg)
{
    switch (msg)
    {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_RBUTTONDBLCLK: return "WM_RBUTTONDBLCLK";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_MBUTTONDBLCLK: return "WM_MBUTTONDBLCLK";
    }
    return NULL;
}

std::string MessageText(UINT msg)
{
    const char* name = MouseName(msg);
    return name ? name : Hex((void*)(UINT_PTR)msg);
}

}  // namespace

// Every call the program makes to the shell's notification area, told before
// it goes on to the shell: the tests see what the icon asked for, not only
// what the shell kept.
extern "C" BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA pData)
{
    using ShellFn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
    static ShellFn pShell = (ShellFn)dlsym(RTLD_NEXT, "Shell_NotifyIconA");
    static const char* const names[] = {"add", "modify", "delete"};
    if (pShell == NULL) Log(std::string("shell unreachable: ") + dlerror());
    Log(std::string("shell ") + (dwMessage < 3 ? names[dwMessage] : "?") + " size " + Num(pData->cbSize) +
        " flags " + Num(pData->uFlags));
    return pShell != NULL && pShell(dwMessage, pData);
}

namespace {

// The access to the list's own steps, for the tests of a full or edited list.
class CProbeManager : public COXInstanceManager
{
public:
    CProbeManager(LPCTSTR pszName, DWORD nAdditional) : COXInstanceManager(pszName, nAdditional) {}
    using COXInstanceManager::AddProcessId;
    using COXInstanceManager::RemoveProcessId;
};

// The tray icon, telling every mouse message its window receives.
class CProbeIcon : public COXTaskbarIcon
{
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK)
            Log(std::string("icon ") + MessageText(message) + " " + Num(wParam) + " " + Num(lParam));
        return COXTaskbarIcon::WindowProc(message, wParam, lParam);
    }
};

class CControlWnd;

// A top-level window made by "win": tells the close requests, mouse messages
// and icon notifications it gets.
class CNamedWnd : public CWnd
{
public:
    CNamedWnd(CControlWnd* pControl, const std::string& sName) : m_sName(sName), m_pControl(pControl) {}
    std::string m_sName;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE)
            Log(m_sName + " WM_CLOSE");
        else if (message == WM_TASKBARICON_NOTIFY)
            Log(m_sName + " notify " + Num(wParam) + " " + MessageText((UINT)lParam));
        else if (MouseName(message) != NULL)
            Log(m_sName + " " + MessageText(message) + " " + Num(wParam) + " " + Num(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override;

private:
    CControlWnd* m_pControl;
};

class CControlWnd : public CWnd
{
public:
    ~CControlWnd() override
    {
        m_icon.reset();
        m_manager.reset();
    }

    void Run(const std::vector<std::string>& words, const std::string& line);
    void Forget(CNamedWnd* pWnd)
    {
        std::string sName = pWnd->m_sName;
        m_windows.erase(sName);
    }
    // Windows left at the end go before the objects that own them.
    void DestroyWindows()
    {
        while (!m_windows.empty())
        {
            auto it = m_windows.begin();
            if (::IsWindow(it->second->m_hWnd))
                it->second->DestroyWindow();  // its last message forgets it
            else
                m_windows.erase(it);
        }
    }
    std::unique_ptr<CProbeManager> m_manager;
    std::unique_ptr<CProbeIcon> m_icon;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COPYDATA)
        {
            // Run later, from the queue: the sender is not kept waiting while
            // the command talks to other processes.
            const COPYDATASTRUCT* pData = (const COPYDATASTRUCT*)lParam;
            m_queue.emplace_back((const char*)pData->lpData, pData->cbData);
            PostMessage(WM_APP + 1);
            return TRUE;
        }
        if (message == WM_APP + 1 && !m_queue.empty())
        {
            std::string line = m_queue.front();
            m_queue.pop_front();
            RunLine(line);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

public:
    void RunLine(const std::string& line)
    {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size())
        {
            while (i < line.size() && line[i] == ' ')
                i++;
            size_t j = i;
            while (j < line.size() && line[j] != ' ')
                j++;
            if (j > i)
                words.push_back(line.substr(i, j - i));
            i = j;
        }
        if (!words.empty())
            Run(words, line);
    }

private:
    std::deque<std::string> m_queue;
    std::map<std::string, std::unique_ptr<CNamedWnd>> m_windows;

    void MakeWindow(const std::vector<std::string>& words);
    CWnd* Named(const std::string& sName)
    {
        auto it = m_windows.find(sName);
        return it == m_windows.end() ? NULL : it->second.get();
    }
};

void CNamedWnd::PostNcDestroy()
{
    Log(m_sName + " destroyed");
    // A window called "main" is the program's main window to the others: the
    // program ends with it, as a real one would.
    if (m_sName == "main" && ::IsWindow(m_pControl->m_hWnd))
        m_pControl->PostMessage(WM_CLOSE);
    m_pControl->Forget(this);  // deletes this object
}

unsigned long Arg(const std::vector<std::string>& w, size_t i, unsigned long def = 0)
{
    return i < w.size() ? std::stoul(w[i], nullptr, 0) : def;
}

// The text after the first `skip` words of the line.
std::string Rest(const std::string& line, int skip)
{
    size_t i = 0;
    for (int n = 0; n < skip; n++)
    {
        while (i < line.size() && line[i] == ' ')
            i++;
        while (i < line.size() && line[i] != ' ')
            i++;
    }
    if (i < line.size())
        i++;
    return i <= line.size() ? line.substr(i) : std::string();
}

void CControlWnd::MakeWindow(const std::vector<std::string>& words)
{
    // win NAME [visible] [tool] [disabled] [minimized] [owned:NAME]
    const std::string& sName = words.at(1);
    DWORD dwStyle = WS_OVERLAPPEDWINDOW, dwExStyle = 0;
    HWND hOwner = NULL;
    bool bMinimize = false;
    for (size_t i = 2; i < words.size(); i++)
    {
        const std::string& f = words[i];
        if (f == "visible")
            dwStyle |= WS_VISIBLE;
        else if (f == "tool")
            dwExStyle |= WS_EX_TOOLWINDOW;
        else if (f == "disabled")
            dwStyle |= WS_DISABLED;
        else if (f == "minimized")
            bMinimize = true;
        else if (f.rfind("owned:", 0) == 0)
            hOwner = Named(f.substr(6))->GetSafeHwnd();
    }
    auto pWnd = std::make_unique<CNamedWnd>(this, sName);
    LPCTSTR pszClass = AfxRegisterWndClass(0);
    if (!pWnd->CreateEx(dwExStyle, pszClass, sName.c_str(), dwStyle, 10, 10, 200, 100, hOwner, NULL))
    {
        Log("hwnd " + sName + " failed");
        return;
    }
    if (bMinimize)
        pWnd->ShowWindow(SW_MINIMIZE);
    Log("hwnd " + sName + " " + Hex(pWnd->m_hWnd));
    m_windows[sName] = std::move(pWnd);
}

void CControlWnd::Run(const std::vector<std::string>& w, const std::string& line)
{
    const std::string& c = w[0];
    CProbeManager* im = m_manager.get();
    CProbeIcon* tb = m_icon.get();

    // The instance manager.
    if (c == "im")
    {
        m_manager.reset();
        m_manager = std::make_unique<CProbeManager>(w.at(1).c_str(), Arg(w, 2));
        Log("im " + w[1]);
    }
    else if (c == "imdrop")
    {
        m_manager.reset();
        Log("imdrop");
    }
    else if (c == "count")
        Log("count " + Num(im->GetInstanceCount()));
    else if (c == "other")
        Log("other " + Num(im->IsOtherInstanceRunning()));
    else if (c == "ids")
    {
        CDWordArray ids;
        BOOL bOk = im->GetInstanceProcessIds(ids);
        std::string s = "ids " + Num(bOk) + ":";
        for (int i = 0; i < ids.GetSize(); i++)
            s += " " + Num(ids[i]);
        Log(s);
    }
    else if (c == "max")
        Log("max " + Num(im->GetMaxAllowedInstances()));
    else if (c == "setmax")
        Log("setmax " + Num(im->SetMaxAllowedInstances(Arg(w, 1), Arg(w, 2))));
    else if (c == "check")
        Log("check " + Num(im->CheckMaxAllowedInstances(Arg(w, 1))));
    else if (c == "add")
        Log("add " + Num(im->AddProcessId(Arg(w, 1))));
    else if (c == "remove")
        Log("remove " + Num(im->RemoveProcessId(Arg(w, 1))));
    else if (c == "fill")
    {
        // Registers made-up ids from the given one on until the list refuses.
        DWORD n = 0;
        while (n < 2000 && im->AddProcessId(Arg(w, 1) + n))
            n++;
        Log("fill " + Num(n));
    }
    else if (c == "adata")
    {
        // adata write TEXT | adata read: the additional area, under its mutex.
        char* p = (char*)im->GetAdditionalData();
        std::string s = "adata " + Num(im->GetAdditionalDataSize());
        if (p == NULL)
            s += " none";
        else
        {
            CSingleLock lock(im->GetAdditionalDataMutex(), TRUE);
            if (w.size() > 2 && w[1] == "write")
                strncpy(p, w[2].c_str(), im->GetAdditionalDataSize() - 1);
            s += " \"" + std::string(p) + "\"";
        }
        Log(s);
    }
    else if (c == "find")
        Log("find " + Hex(COXInstanceManager::FindProcessMainWindow(Arg(w, 1))));
    else if (c == "close")
        Log("closewin " + Num(COXInstanceManager::CloseProcessMainWindow(Arg(w, 1))));

    // Windows of this process.
    else if (c == "win")
        MakeWindow(w);
    else if (c == "destroy")
        Named(w.at(1))->DestroyWindow();
    else if (c == "enable" || c == "disable")
        Named(w.at(1))->EnableWindow(c == "enable");
    else if (c == "ping")
        Log("pong");
    else if (c == "quit")
        DestroyWindow();

    // The tray icon.
    else if (c == "tb")
    {
        m_icon = std::make_unique<CProbeIcon>();
        BOOL bOk = m_icon->Create(Arg(w, 1));
        Log("tb " + Num(bOk) + " " + Hex(m_icon->m_hWnd));
    }
    else if (c == "tbdelete")
    {
        m_icon.reset();
        Log("tbdelete");
    }
    else if (c == "tip")  // tip REFRESH TEXT...
        tb->SetTooltipText(Rest(line, 2).c_str(), Arg(w, 1));
    else if (c == "tiplong")  // tiplong REFRESH LENGTH: "0123456789" repeated
    {
        std::string s;
        for (unsigned long i = 0; i < Arg(w, 2); i++)
            s += (char)('0' + i % 10);
        tb->SetTooltipText(s.c_str(), Arg(w, 1));
    }
    else if (c == "tipid")
        tb->SetTooltipText((UINT)Arg(w, 2), Arg(w, 1));
    else if (c == "icon")  // icon REFRESH ID
        Log("icon prev " + Hex(tb->SetIcon((UINT)Arg(w, 2), Arg(w, 1))));
    else if (c == "iconname")  // iconname REFRESH NAME
        Log("icon prev " + Hex(tb->SetIcon(w.at(2).c_str(), Arg(w, 1))));
    else if (c == "show")
        Log("show " + Num(tb->Show()));
    else if (c == "hide")
        Log("hide " + Num(tb->Hide()));
    else if (c == "refresh")
        Log("refresh " + Num(tb->Refresh()));
    else if (c == "showing")
        Log("showing " + Num(tb->IsShowing()));
    else if (c == "gettip")
    {
        CString s;
        tb->GetTooltipText(s);
        Log("gettip " + Num(s.GetLength()) + " " + (LPCTSTR)s);
    }
    else if (c == "gettipbuf")  // gettipbuf N: the text form into N characters
    {
        std::vector<char> buf(Arg(w, 1) + 1, '#');
        int n = tb->GetTooltipText(buf.data(), (int)Arg(w, 1));
        Log("gettipbuf " + std::to_string(n) + " " + std::string(buf.data(), strnlen(buf.data(), buf.size())));
    }
    else if (c == "geticon")
        Log("geticon " + Hex(tb->GetIcon()));
    else if (c == "owner")  // owner NAME | owner none
        tb->SetOwner(w.at(1) == "none" ? NULL : Named(w[1]));
    else
        Log("unknown " + c);
}

class CProbeApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        auto pControl = std::make_unique<CControlWnd>();
        if (!pControl->CreateEx(0, AfxRegisterWndClass(0), "compprobe", WS_OVERLAPPEDWINDOW, 0, 0,
                                100, 100, NULL, NULL))
            return FALSE;
        m_pControl = std::move(pControl);
        m_pMainWnd = m_pControl.get();
        Log("ready " + Hex(m_pControl->m_hWnd));

        std::string cmd;
        std::string all = m_lpCmdLine ? m_lpCmdLine : "";
        all += " ,";
        size_t i = 0;
        while (i < all.size())
        {
            size_t j = all.find(' ', i);
            if (j == std::string::npos)
                j = all.size();
            std::string word = all.substr(i, j - i);
            i = j + 1;
            if (word == ",")
            {
                m_pControl->RunLine(cmd);
                cmd.clear();
            }
            else if (!word.empty())
                cmd += (cmd.empty() ? "" : " ") + word;
        }
        return TRUE;
    }
    int ExitInstance() override
    {
        // The objects end with the program, as a global one would.
        if (m_pControl)
        {
            m_pControl->m_icon.reset();
            m_pControl->m_manager.reset();
            m_pControl->DestroyWindows();
        }
        Log("exit");
        return CWinApp::ExitInstance();
    }

private:
    std::unique_ptr<CControlWnd> m_pControl;
};

CProbeApp theApp;

}  // namespace
