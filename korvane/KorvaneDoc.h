// The document of one channel window: the channel it shows, whether it starts at once, and its
// child frame (which holds the view). Opened only by CMultiDocTemplateEx::OpenChannelDocument.
#pragma once

#include "CANGlobal.h"
#include "ChannelWindowLinks.h"

#include <memory>
#include <string>
#include <vector>

class CChildFrame;

class CKorvaneDoc : public IChannelDocument {
public:
    explicit CKorvaneDoc(CCANGlobal& global);
    ~CKorvaneDoc() override;
    CKorvaneDoc(const CKorvaneDoc&) = delete;
    CKorvaneDoc& operator=(const CKorvaneDoc&) = delete;

    void SetChannel(ChannelDescriptor* channel) { m_pChannel = channel; }
    ChannelDescriptor& GetChannel() override { return *m_pChannel; }
    void SetAutoStart(BOOL autoStart) { m_bAutoStart = autoStart; }
    BOOL IsAutoStart() const override { return m_bAutoStart; }
    void SetTitle(const std::string& title) override;
    const std::string& GetTitle() const { return m_strTitle; }

    BOOL OnNewDocument() { return TRUE; }
    // Takes the document out of the open list, frees its channel for the device command, destroys
    // its frame and deletes the document. Nothing of the document may be used afterwards.
    void OnCloseDocument();

    void SetFrame(std::unique_ptr<CChildFrame> frame);
    CChildFrame* GetFrame() const { return m_frame.get(); }

private:
    CCANGlobal& m_global;
    ChannelDescriptor* m_pChannel = nullptr;  // owned by CCANGlobal
    BOOL m_bAutoStart = FALSE;
    std::string m_strTitle;
    std::unique_ptr<CChildFrame> m_frame;
};

// Removes the first entry equal to document from list, keeping the order of the others; deletes
// the document unless keep. A document not in the list changes nothing.
void RemoveChannelDocument(std::vector<CKorvaneDoc*>& list, CKorvaneDoc* document, BOOL keep);
