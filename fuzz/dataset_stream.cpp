// The record stream as it arrives in the private clipboard block, and the filer values under it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/dataset/filer.h"
#include "foundation/dataset/record_stream_format.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    {
        foundation::TVirtualDataSet ds;
        ds.FieldDefs().Add("ID", foundation::ftInteger);
        ds.FieldDefs().Add("RecNo", foundation::ftInteger);
        ds.FieldDefs().Add("DataObject", foundation::ftMemo);
        ds.FieldDefs().Add("FileName", foundation::ftString, 100);
        ds.FieldDefs().Add("AnyInfos", foundation::ftString, 100);
        ds.FieldDefs().Add("When", foundation::ftDateTime);
        ds.FieldDefs().Add("Amount", foundation::ftCurrency);
        ds.FieldDefs().Add("Flag", foundation::ftBoolean);
        ds.Open();
        platform::TMemoryStream stream(bytes);
        foundation::TBinaryStreamFormat format;
        try {
            ds.LoadFromStream(stream, format);
        } catch (const platform::Exception &) {
        }
        if (ds.State() != foundation::dsBrowse || ds.ControlsDisabled())
            __builtin_trap();
        platform::TMemoryStream out;
        ds.SaveToStream(out, format);
    }
    {
        platform::TMemoryStream stream(bytes);
        foundation::TXReader reader(stream, 64);
        try {
            for (;;)
                reader.SkipOneValue();
        } catch (const platform::Exception &) {
        }
    }
    return 0;
}
