#pragma once

namespace Kofafm {

/// The one T of the platform's library, made at its first use and never destroyed: threads that the host did
/// not stop may go on using it while the process ends.
template <class T>
T& immortal() {
    static T* const object = new T;
    return *object;
}

}  // namespace Kofafm
