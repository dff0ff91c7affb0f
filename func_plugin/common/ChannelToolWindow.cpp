/*
 * Closing runs through DestroyWindow: OnDestroy stops the worker in two steps around the close
 * notices, and PostNcDestroy frees the object.
 */
#include "ChannelToolWindow.h"

CChannelToolWindow::CChannelToolWindow(UINT templateId, HWND host, const ToolChannel& channel, int32_t language,
                                       IOnCloseListener* closeListener)
    : kit::CDialog(templateId),
      m_host(host),
      m_channel(channel),
      m_language(language),
      m_closeListener(closeListener)
{
}

void CChannelToolWindow::Close()
{
    DestroyWindow();
}

void CChannelToolWindow::OnCancel()
{
    Close();
}

void CChannelToolWindow::OnDestroy()
{
    // The stop is asked for before the notices; Stop then wakes the worker and waits for it.
    m_worker.AskToStop();
    if (m_closeListener) m_closeListener->OnClose(m_host);
    TellHostClosed();
    m_worker.Stop();
    kit::CDialog::OnDestroy();
}

void CChannelToolWindow::PostNcDestroy()
{
    // No member may be used after this line.
    delete this;
}
