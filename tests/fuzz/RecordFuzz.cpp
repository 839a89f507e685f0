// A result record as JSON, as the spool keeps it: what reads back must write out and read back the same.
#include "FuzzSupport.h"

#include "results/RecordJson.h"
#include "station/RunRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const std::optional<RunRecord> record = RecordFromJson(Fuzz::bytes(data, size), &error);
    if (!record) {
        if (error.isEmpty())
            Fuzz::fail("a refused record without a reason");
        return 0;
    }
    const QByteArray written = RecordToJson(*record);
    const std::optional<RunRecord> again = RecordFromJson(written, &error);
    if (!again)
        Fuzz::fail("a record read from JSON does not read back once written");
    if (RecordToJson(*again) != written)
        Fuzz::fail("a record read back writes out differently");
    return 0;
}
