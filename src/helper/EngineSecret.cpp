/*
 * Wraps a string as an EngineSecret only when ArgumentRules::isEngineSecret accepts it, so no
 * other text can become one.
 */
#include "helper/EngineSecret.h"

#include "helper/ArgumentRules.h"

#include <utility>

namespace stelvane {

std::optional<EngineSecret> EngineSecret::of(const std::string &text)
{
    if (!ArgumentRules::isEngineSecret(text))
        return std::nullopt;
    return EngineSecret(text);
}

EngineSecret::EngineSecret(std::string text)
    : m_text(std::move(text))
{
}

} // namespace stelvane
