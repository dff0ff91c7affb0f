/*
 * Holds a channel window's title, channel and frame. On close the document takes itself out of the
 * open list, clears its channel's bit and deletes itself, which also destroys the frame it owns.
 */
#include "KorvaneDoc.h"

#include "ChildFrame.h"

#include <algorithm>

CKorvaneDoc::CKorvaneDoc(CCANGlobal& global) : m_global(global) {}

CKorvaneDoc::~CKorvaneDoc() = default;

void CKorvaneDoc::SetTitle(const std::string& title)
{
    m_strTitle = title;
    if (m_frame) m_frame->SetWindowText(title);
}

void CKorvaneDoc::SetFrame(std::unique_ptr<CChildFrame> frame)
{
    m_frame = std::move(frame);
}

void CKorvaneDoc::OnCloseDocument()
{
    // keep is TRUE because the document deletes itself below, after the bit clear, which still
    // reads m_pChannel.
    RemoveChannelDocument(m_global.m_documents, this, TRUE);
    const PluginChannel& c = m_pChannel->channel;
    // The bit is cleared only when HasChannelBit accepts the device and CAN index.
    if (CCANGlobal::HasChannelBit(c.devIndex, c.canIndex))
        m_global.GetChannelBitmap(c.devType)[c.devIndex] &= ~(1u << (c.canIndex % CCANGlobal::kChannelsPerWord));
    delete this;
}

void RemoveChannelDocument(std::vector<CKorvaneDoc*>& list, CKorvaneDoc* document, BOOL keep)
{
    const auto it = std::find(list.begin(), list.end(), document);
    if (it == list.end()) return;
    list.erase(it);
    if (!keep) delete document;
}
