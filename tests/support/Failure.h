#pragma once

#include "base/Exceptions.h"

#include <QString>

#include <utility>

// "Class:message" of what a call threw; empty when it threw nothing.
template <typename TCall>
QString Failure(TCall&& call)
{
    try {
        std::forward<TCall>(call)();
    } catch (const Exception& e) {
        return e.ClassName() + u':' + e.Message();
    }
    return {};
}
