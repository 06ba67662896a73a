#pragma once
#include <optional>
#include <string>

namespace stelvane {

// The client's secret for one engine run, known to be exactly 32 lowercase
// hexadecimal digits: the one form in which an engine command takes it, so
// that what the engine is given (a line of its sealed configuration, a
// variable of its environment) can hold nothing else.
class EngineSecret
{
public:
    // `text` as a secret; none unless it has that form.
    static std::optional<EngineSecret> of(const std::string &text);

    const std::string &text() const { return m_text; }

private:
    explicit EngineSecret(std::string text);

    std::string m_text;
};

} // namespace stelvane
