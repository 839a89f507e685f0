// An NI-488.2-compatible C library (the linux-gpib kind: ThreadIbsta, ThreadIberr, ThreadIbcntl) whose
// every call's status and data come from a fuzz input, for the LibraryReplies target only: each call
// takes the next record, its status (ibsta: 2 bytes, iberr: 1, ibcntl: 4, big-endian, the count as the
// library claims it whatever the buffer's size) and then its data (a read's bytes, copied only as far
// as the caller's buffer goes; a serial poll's byte; a listener search's addresses; an ibask value).
// With no records left a call fails with ERR and EDVR, as a library whose driver is gone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define SCRIPTEDGPIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Addr4882 = unsigned short;
constexpr int kErr = 0x8000;
constexpr int kEdvr = 0;
constexpr char kSeparator = '\x1e';
constexpr size_t kStatusBytes = 7;

struct Status
{
    int ibsta = kErr;
    int iberr = kEdvr;
    long ibcntl = 0;
};

struct Script
{
    std::mutex mutex;
    std::vector<std::string> records;
    size_t next = 0;
};

Script &script()
{
    static Script s;
    return s;
}

thread_local Status t_status;

// The next record's data (after its status, which becomes the call's); empty with ERR when none is left.
std::string nextCall()
{
    Script &s = script();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.next >= s.records.size()) {
        t_status = Status{};
        return {};
    }
    const std::string &record = s.records[s.next++];
    unsigned char head[kStatusBytes] = {};
    std::memcpy(head, record.data(), std::min(record.size(), kStatusBytes));
    t_status.ibsta = (head[0] << 8) | head[1];
    t_status.iberr = head[2];
    t_status.ibcntl = static_cast<long>(static_cast<int32_t>((uint32_t(head[3]) << 24) | (uint32_t(head[4]) << 16)
                                                             | (uint32_t(head[5]) << 8) | head[6]));
    return record.size() > kStatusBytes ? record.substr(kStatusBytes) : std::string();
}

int status()
{
    return t_status.ibsta;
}

} // namespace

// The target's way in: the input, cut into one record per call.
SCRIPTEDGPIB_EXPORT void scriptedgpib_input(const char *data, size_t size)
{
    Script &s = script();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.records.clear();
    s.next = 0;
    std::string record;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == kSeparator) {
            s.records.push_back(record);
            record.clear();
        } else {
            record += data[i];
        }
    }
    s.records.push_back(record);
}

SCRIPTEDGPIB_EXPORT void SendIFC(int)
{
    nextCall();
}

SCRIPTEDGPIB_EXPORT void FindLstn(int, const Addr4882 *, Addr4882 *resultList, int limit)
{
    const std::string data = nextCall();
    for (size_t i = 0; i + 1 < data.size() && static_cast<int>(i / 2) < limit; i += 2)
        resultList[i / 2] = static_cast<Addr4882>((static_cast<unsigned char>(data[i]) << 8) | static_cast<unsigned char>(data[i + 1]));
}

SCRIPTEDGPIB_EXPORT void DevClear(int, Addr4882)
{
    nextCall();
}

SCRIPTEDGPIB_EXPORT int ibdev(int, int, int, int, int, int)
{
    nextCall();
    return t_status.ibcntl;
}

SCRIPTEDGPIB_EXPORT int ibask(int, int, int *value)
{
    const std::string data = nextCall();
    *value = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
    return status();
}

SCRIPTEDGPIB_EXPORT int ibclr(int)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ibloc(int)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ibrsp(int, char *spr)
{
    const std::string data = nextCall();
    if (!data.empty())
        *spr = data[0];
    return status();
}

SCRIPTEDGPIB_EXPORT int ibwrt(int, const void *, long)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ibrd(int, void *buffer, long count)
{
    const std::string data = nextCall();
    if (count > 0)
        std::memcpy(buffer, data.data(), std::min(data.size(), static_cast<size_t>(count)));
    return status();
}

SCRIPTEDGPIB_EXPORT int ibwait(int, int)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ibpad(int, int)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ibtmo(int, int)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ibsre(int, int)
{
    nextCall();
    return status();
}

// A read into a file writes the record's data there, as a library does.
SCRIPTEDGPIB_EXPORT int ibrdf(int, const char *path)
{
    const std::string data = nextCall();
    if (FILE *file = std::fopen(path, "wb")) {
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    return status();
}

SCRIPTEDGPIB_EXPORT int ibwrtf(int, const char *)
{
    nextCall();
    return status();
}

SCRIPTEDGPIB_EXPORT int ThreadIbsta()
{
    return t_status.ibsta;
}

SCRIPTEDGPIB_EXPORT int ThreadIberr()
{
    return t_status.iberr;
}

SCRIPTEDGPIB_EXPORT int ThreadIbcnt()
{
    return static_cast<int>(t_status.ibcntl);
}

SCRIPTEDGPIB_EXPORT long ThreadIbcntl()
{
    return t_status.ibcntl;
}
