#pragma once

#include <utility>

// Replaces the value in `slot` for as long as it lives and puts back the one before it when it
// goes: the seams tests answer through, so that no test leaves its replacement to the next. Scopes
// nest; they end in reverse order of creation.
template<typename T>
class ScopedOverride
{
public:
    ScopedOverride(T &slot, T value)
        : m_slot(slot)
        , m_previous(std::exchange(slot, std::move(value)))
    {}
    ~ScopedOverride() { m_slot = std::move(m_previous); }
    ScopedOverride(const ScopedOverride &) = delete;
    ScopedOverride &operator=(const ScopedOverride &) = delete;

private:
    T &m_slot;
    T m_previous;
};
