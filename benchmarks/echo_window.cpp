// The other end of the message benchmark: a window that answers a posted
// ping with a posted pong, and a sent ping with its lParam plus one.
#include <windows.h>
#include <string.h>

#define WM_PING_POST (WM_USER + 1)
#define WM_PONG_POST (WM_USER + 2)
#define WM_PING_SEND (WM_USER + 3)

static LRESULT CALLBACK EchoProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PING_POST:
        PostMessageA((HWND)wParam, WM_PONG_POST, 0, lParam);
        return 0;
    case WM_PING_SEND:
        return lParam + 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

int main()
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = EchoProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "BenchEcho";
    RegisterClassA(&wc);
    CreateWindowExA(0, "BenchEcho", "BenchEcho", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                    wc.hInstance, NULL);
    MSG m;
    while (GetMessageA(&m, NULL, 0, 0) > 0)
        DispatchMessageA(&m);
    return 0;
}
