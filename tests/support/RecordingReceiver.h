/*
 * Collects what the library tells its receiver, so that a test can look at it afterwards. The
 * callbacks append copies of their arguments to the lists of one Heard object under a mutex, and
 * take() hands that object out and leaves an empty one in its place. A second take() therefore
 * shows just what came in after the first.
 */
#pragma once

#include <utility>
#include <vector>

#include "alarmstore/outside/Receiver.h"

namespace Kofafm::test {

/// Everything that the rest of the service was told.
struct Heard {
    struct Message {
        PostProcess code;
        AlarmHandles alarms;
    };

    std::vector<Message> messages;
    std::vector<Notification> notifications;
    std::vector<AuditRecord> audits;
    std::vector<AlarmHandles> omcClears;
    std::vector<AlarmHandles> mediationClears;
    std::vector<AlarmHandles> eventChannel;
    std::vector<AlarmHandles> northbound;

    std::vector<PostProcess> codes() const {
        std::vector<PostProcess> all;
        for (const Message& message : messages) {
            all.push_back(message.code);
        }
        return all;
    }

    /// The records of all messages with this code.
    std::vector<AlmRecord_t> records(PostProcess code) const {
        std::vector<AlmRecord_t> all;
        for (const Message& message : messages) {
            if (message.code == code) {
                for (const AlarmHandle& alarm : message.alarms) {
                    // The handles are read here, when the test asks, and not when the message came
                    // in.
                    all.push_back(alarm.read());
                }
            }
        }
        return all;
    }
};

class RecordingReceiver : public Receiver {
public:
    /// What was heard since the last call.
    Heard take() {
        const MutexGuard guard(m_mutex);
        // Handing out and emptying happen under one lock, so a message from another thread lands
        // either in this result or in the next.
        return std::exchange(m_heard, {});
    }

    void onPostProcess(PostProcess code, const AlarmHandles& alarms) override {
        keep(m_heard.messages, {code, alarms});
    }
    void onNotification(Notification code) override { keep(m_heard.notifications, code); }
    void onAudit(const AuditRecord& record) override { keep(m_heard.audits, record); }
    void onOmcClear(const AlarmHandles& alarms) override { keep(m_heard.omcClears, alarms); }
    void onMediationClears(const AlarmHandles& alarms) override { keep(m_heard.mediationClears, alarms); }
    void onEventChannel(const AlarmHandles& alarms) override { keep(m_heard.eventChannel, alarms); }
    void onNorthbound(const AlarmHandles& alarms) override { keep(m_heard.northbound, alarms); }

private:
    template <class T>
    void keep(std::vector<T>& kept, const T& item) {
        // The caller has formed the reference `kept` before this lock is taken. It stays good
        // because take() replaces the contents of m_heard and not the object itself.
        const MutexGuard guard(m_mutex);
        kept.push_back(item);
    }

    ACE_Thread_Mutex m_mutex;
    Heard m_heard;
};

}  // namespace Kofafm::test
