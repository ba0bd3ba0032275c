// The one guard around code that Qt calls: Qt must never see an exception.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace trimscribe {

// Runs `body` and returns the text of a failure that escapes it.
std::optional<QString> Guarded(const std::function<void()>& body);

}  // namespace trimscribe
