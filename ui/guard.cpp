/*
 * Turns whatever a callback throws into text; nullopt means it finished.
 */
#include "ui/guard.h"

#include <exception>

namespace trimscribe {

std::optional<QString> Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& failure) {
    return QString::fromUtf8(failure.what());
  } catch (...) {
    // Thrown values outside std::exception carry no what().
    return QString("Unknown failure");
  }
  return std::nullopt;
}

}  // namespace trimscribe
