// A target with faults planted on purpose, built only into fuzz_planted in the sanitizer builds: its
// corpora show that a replay under AddressSanitizer and UndefinedBehaviorSanitizer fails on a heap
// overflow, a signed overflow and a leak, and that it finds an input in a hidden subfolder.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool startsWith(const uint8_t *data, size_t size, const char *word)
{
    const size_t length = std::strlen(word);
    return size >= length && std::memcmp(data, word, length) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (startsWith(data, size, "OVERFLOW")) {
        auto *copy = new uint8_t[size];
        std::memcpy(copy, data, size);
        volatile uint8_t past = copy[size];
        (void)past;
        delete[] copy;
    }
    if (startsWith(data, size, "SIGNED")) {
        volatile int most = INT_MAX;
        volatile int sum = most + static_cast<int>(size);
        (void)sum;
    }
    if (startsWith(data, size, "LEAK")) {
        auto *lost = new char[1024 * 1024];
        std::memset(lost, 1, 1024 * 1024);
        static char *volatile forgotten;
        forgotten = lost;
        forgotten = nullptr;
        (void)forgotten;
    }
    return 0;
}
