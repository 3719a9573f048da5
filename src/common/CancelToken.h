#pragma once

#include <atomic>
#include <memory>

// Asks one call to end early. The thread that started the call keeps a copy and sets it; the call reads it.
// A token is never reset: a new call gets a new token, so a cancel cannot be lost or leak into the next call.
class CancelToken
{
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { m_flag->store(true); }
    bool cancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};
