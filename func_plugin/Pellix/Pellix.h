// The file sender's engine: reads the window's file batch by batch, turns each batch into
// frames, hands them to the CAN-interface library and reports every batch to its listener.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "InputKind.h"
#include "SendGroup.h"

class CInputFile;

class CPellix {
public:
    class IOnSendResultListener {
    public:
        // ok with amount 0: nothing was left; ok with an amount: a batch of that amount, in
        // the unit of the remaining count, was transmitted; not ok: the library did not take
        // the whole batch, or the file ended before its counted end. 64 bits: one text-save
        // line can hold more bytes than 32 bits count.
        virtual void OnSendResult(bool ok, uint64_t amount) = 0;

    protected:
        ~IOnSendResultListener() = default;
    };

    // A text-save line longer than this cannot be a frame (a frame's text takes less than 200
    // bytes): it is a bad line, read past without being held.
    static constexpr std::size_t kMaxFrameLineLength = 4096;

    CPellix(SendGroupList* groups, CInputFile* file) : m_groups(groups), m_file(file) {}
    virtual ~CPellix() = default;

    void SetFileKind(FileKind kind) { m_fileKind = kind; }
    void SetListener(IOnSendResultListener* listener) { m_listener = listener; }

    // remaining: what is still to be sent, in the unit of the file kind; 64 bits, so that files
    // of 4 GiB and more are sent whole.
    void SendBatch(uint64_t remaining, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex);

    // Each builds the batch in the first group and gives the amount read: bytes, records, or
    // bytes of the lines read.
    uint64_t ReadCommon(uint64_t remainingBytes);
    uint64_t ReadCan(uint64_t remainingRecords);
    uint64_t ReadTxt();

    // Cuts a text-save line at every blank; empty pieces are dropped. Gives the token count.
    static std::size_t SplitLine(std::string_view line, std::vector<std::string_view>& tokens);
    // Reads the frame of a text-save line; false when the line has too few tokens for one.
    static bool ParseLine(const std::vector<std::string_view>& tokens, CanFrame& frame);

private:
    // The group the batch is built in; none while the engine has no file or group.
    SendGroup* ReadyGroup() const { return m_groups && m_file ? m_groups->First() : nullptr; }
    uint64_t ReadBatch(uint64_t remaining);
    void Report(bool ok, uint64_t amount);

    SendGroupList* m_groups;
    CInputFile* m_file;
    FileKind m_fileKind = CommonFile;
    IOnSendResultListener* m_listener = nullptr;
};
