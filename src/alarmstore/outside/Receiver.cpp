#include "alarmstore/outside/Receiver.h"

#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {
namespace {

struct Installation {
    ACE_Thread_Mutex mutex;
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

}  // namespace

void Receiver::install(std::shared_ptr<Receiver> receiver) {
    if (!receiver) {
        receiver = std::make_shared<Receiver>();
    }
    auto& installation = immortal<Installation>();
    const MutexGuard guard(installation.mutex);
    // A swap, so that the old receiver's destructor runs after the mutex is released.
    installation.receiver.swap(receiver);
}

std::shared_ptr<Receiver> Receiver::installed() {
    auto& installation = immortal<Installation>();
    const MutexGuard guard(installation.mutex);
    return installation.receiver;
}

}  // namespace Kofafm
