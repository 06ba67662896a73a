// libFuzzer target: the helper's reading of the lines on its standard input
// (the engine's secret comes as the first), from a pipe that holds the bytes
// and is then closed, with a line length cap from the first byte or the
// helper's own. The lines read, each with its end, and what is left when the
// input ends give back the bytes; a line never passes the cap; the deadline
// is never what ends the reading. A line taken for a secret is 32 lowercase
// hexadecimal digits.
#include "helper/ArgumentRules.h"
#include "helper/DeadlineLineReader.h"
#include "helper/SecurityCheck.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using stelvane::ArgumentRules;
using stelvane::DeadlineLineReader;
using stelvane::SecurityCheck;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkSecret(const std::string &line)
{
    if (!ArgumentRules::isEngineSecret(line))
        return;
    check(line.size() == 32);
    check(line.find_first_not_of("0123456789abcdef") == std::string::npos);
}

// The bytes as the reader gives them back, ending with what it was left with.
std::string readBack(int fd, std::size_t cap, DeadlineLineReader::Result &end)
{
    DeadlineLineReader reader(fd, 60000, cap);
    std::string bytes;
    std::string line;
    while ((end = reader.readLine(line)) == DeadlineLineReader::Result::Line) {
        check(line.size() <= cap);
        checkSecret(line);
        bytes += line + '\n';
    }
    check(line.size() <= cap);
    return bytes + line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t cap = data[0] < 128 ? data[0] : SecurityCheck::MAX_LINE_LENGTH;
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    checkSecret(input);
    int ends[2];
    check(::pipe2(ends, O_CLOEXEC) == 0);
    // A pipe holds far more than the longest input.
    check(::write(ends[1], input.data(), input.size()) == ssize_t(input.size()));
    ::close(ends[1]);
    DeadlineLineReader::Result end = DeadlineLineReader::Result::Line;
    const std::string bytes = readBack(ends[0], cap, end);
    ::close(ends[0]);
    check(end == DeadlineLineReader::Result::EndOfInput || end == DeadlineLineReader::Result::TooLong);
    if (end == DeadlineLineReader::Result::EndOfInput) {
        check(bytes == input);
    } else {
        // Cut one byte past a full line: that byte is no line end.
        check(bytes.size() < input.size() && input.compare(0, bytes.size(), bytes) == 0);
        check(input[bytes.size()] != '\n');
        check(bytes.size() - (bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1) == cap);
    }
    return 0;
}
