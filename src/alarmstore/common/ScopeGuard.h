#pragma once

namespace Kofafm {

class Scope_Guard_Impl_Base {
public:
    Scope_Guard_Impl_Base() = default;
    virtual ~Scope_Guard_Impl_Base() = default;
    Scope_Guard_Impl_Base(const Scope_Guard_Impl_Base&) = delete;
    Scope_Guard_Impl_Base& operator=(const Scope_Guard_Impl_Base&) = delete;

    void dismiss() { m_dismissed = true; }

protected:
    bool m_dismissed = false;
};

/// Calls a member function at the end of its scope, unless it was dismissed.
template <class Object>
class Obj_Scope_Guard_Impl_0 : public Scope_Guard_Impl_Base {
public:
    Obj_Scope_Guard_Impl_0(Object& object, void (Object::*function)())
        : m_object(object), m_function(function) {}

    ~Obj_Scope_Guard_Impl_0() override {
        try {
            if (!m_dismissed) {
                (m_object.*m_function)();
            }
        } catch (...) {
            // The scope may be ending because of another exception already.
        }
    }

private:
    Object& m_object;
    void (Object::*m_function)();
};

template <class Object>
[[nodiscard]] Obj_Scope_Guard_Impl_0<Object> make_obj_guard(Object& object, void (Object::*function)()) {
    return {object, function};
}

}  // namespace Kofafm
