/*
 * Declares the TWAIN records and numeric codes that the source manager and its callers exchange:
 * data groups, argument types, messages, return and condition codes, capabilities and item types.
 * The records are packed to two bytes and their sizes are checked at compile time, because they
 * pass as raw memory through pData. BaseIdentity gives a starting identity that a caller completes
 * with its Id and names.
 */
#pragma once

#include <cstdint>

// The TWAIN 1.x data types and constants this program uses, laid out as the published twain.h
// declares them for Windows (2-byte packing), so identities and records keep their sizes
// (TW_IDENTITY 156 bytes, TW_IMAGEINFO 42, TW_PENDINGXFERS 6, TW_ONEVALUE 6). Handles and
// memory references are pointers here.
namespace platform::twain {

using TW_INT16 = std::int16_t;
using TW_UINT16 = std::uint16_t;
using TW_INT32 = std::int32_t;
using TW_UINT32 = std::uint32_t;
using TW_BOOL = std::uint16_t;
using TW_HANDLE = void *;
using TW_MEMREF = void *;
using TW_STR32 = char[34];

#pragma pack(push, 2)

// A signed whole part and an unsigned fraction in 1/65536ths; at 4 bytes it fits the Item of a
// TW_ONEVALUE.
struct TW_FIX32 {
    TW_INT16 Whole;
    TW_UINT16 Frac;
};

// 42 bytes: four 16-bit fields and the 34-byte Info string.
struct TW_VERSION {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
};

// 4 (Id) + 42 (Version) + 2 + 2 + 4 + 3 × 34 for the names = 156, the size asserted below; every
// field starts on an even offset.
struct TW_IDENTITY {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
};

// Resolutions 8 bytes, sizes 8, then 2 + 16 for the eight BitsPerSample + four 16-bit fields = 42.
struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
};

// With 2-byte packing Reserved starts at offset 2, so the record is 6 bytes; natural alignment
// would make it 8.
struct TW_PENDINGXFERS {
    TW_UINT16 Count;
    TW_UINT32 Reserved;
};

// Item is 4 bytes whatever ItemType names, giving the same 6-byte layout as TW_PENDINGXFERS.
struct TW_ONEVALUE {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
};

// Its size follows the pointer width, so it is not asserted: with 8-byte pointers hContainer sits
// at offset 4 and the record is 12 bytes.
struct TW_CAPABILITY {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
};

struct TW_USERINTERFACE {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
};

struct TW_EVENT {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
};

struct TW_STATUS {
    TW_UINT16 ConditionCode;
    TW_UINT16 Reserved;
};

#pragma pack(pop)

// These stop the build if packing or a field width changes, before a record with the wrong layout
// goes through pData.
static_assert(sizeof(TW_IDENTITY) == 156);
static_assert(sizeof(TW_IMAGEINFO) == 42);
static_assert(sizeof(TW_PENDINGXFERS) == 6);
static_assert(sizeof(TW_ONEVALUE) == 6);

// The source manager's single entry point.
using DSMENTRYPROC = TW_UINT16 (*)(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                   TW_UINT16 MSG, TW_MEMREF pData);

// Data groups.
inline constexpr TW_UINT32 DG_CONTROL = 0x1;
// Data groups are single bits, so SupportedGroups can OR them together; BaseIdentity sets 0x3.
inline constexpr TW_UINT32 DG_IMAGE = 0x2;

// Data argument types.
inline constexpr TW_UINT16 DAT_CAPABILITY = 0x1;
inline constexpr TW_UINT16 DAT_EVENT = 0x2;
inline constexpr TW_UINT16 DAT_IDENTITY = 0x3;
inline constexpr TW_UINT16 DAT_PARENT = 0x4;
inline constexpr TW_UINT16 DAT_PENDINGXFERS = 0x5;
inline constexpr TW_UINT16 DAT_STATUS = 0x8;
inline constexpr TW_UINT16 DAT_USERINTERFACE = 0x9;
inline constexpr TW_UINT16 DAT_IMAGEINFO = 0x101;
inline constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x104;

// Messages.
inline constexpr TW_UINT16 MSG_GET = 0x1;
inline constexpr TW_UINT16 MSG_SET = 0x6;
inline constexpr TW_UINT16 MSG_XFERREADY = 0x101;
inline constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x102;
inline constexpr TW_UINT16 MSG_CLOSEDSOK = 0x103;
inline constexpr TW_UINT16 MSG_OPENDSM = 0x301;
inline constexpr TW_UINT16 MSG_CLOSEDSM = 0x302;
inline constexpr TW_UINT16 MSG_OPENDS = 0x401;
inline constexpr TW_UINT16 MSG_CLOSEDS = 0x402;
inline constexpr TW_UINT16 MSG_USERSELECT = 0x403;
inline constexpr TW_UINT16 MSG_DISABLEDS = 0x501;
inline constexpr TW_UINT16 MSG_ENABLEDS = 0x502;
inline constexpr TW_UINT16 MSG_PROCESSEVENT = 0x601;
inline constexpr TW_UINT16 MSG_RESET = 0x7;
inline constexpr TW_UINT16 MSG_ENDXFER = 0x701;
inline constexpr TW_UINT16 MSG_GETDEFAULT = 0x3;
inline constexpr TW_UINT16 MSG_GETFIRST = 0x4;
inline constexpr TW_UINT16 MSG_GETNEXT = 0x5;

// Return codes.
inline constexpr TW_UINT16 TWRC_SUCCESS = 0;
inline constexpr TW_UINT16 TWRC_FAILURE = 1;
inline constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
inline constexpr TW_UINT16 TWRC_CANCEL = 3;
inline constexpr TW_UINT16 TWRC_DSEVENT = 4;
inline constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
inline constexpr TW_UINT16 TWRC_XFERDONE = 6;
inline constexpr TW_UINT16 TWRC_ENDOFLIST = 7;

// Condition codes.
inline constexpr TW_UINT16 TWCC_SUCCESS = 0;
// All condition codes here stay below 0x8001, the value sane_dsm.h takes for its own no-paper
// code.
inline constexpr TW_UINT16 TWCC_BUMMER = 1;
inline constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
inline constexpr TW_UINT16 TWCC_NODS = 3;
inline constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
inline constexpr TW_UINT16 TWCC_BADCAP = 6;
inline constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
inline constexpr TW_UINT16 TWCC_BADVALUE = 10;
inline constexpr TW_UINT16 TWCC_SEQERROR = 11;
inline constexpr TW_UINT16 TWCC_BADDEST = 12;
inline constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
inline constexpr TW_UINT16 TWCC_DENIED = 16;
inline constexpr TW_UINT16 TWCC_PAPERJAM = 20;
inline constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
inline constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;

// Capabilities.
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x1;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x101;
inline constexpr TW_UINT16 ICAP_UNITS = 0x102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x103;
inline constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
inline constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100B;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_BITDEPTH = 0x112B;

// Container and item types.
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
// All sixteen bits are set, a value that no other code here uses.
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
// Item types tell how to read TW_ONEVALUE.Item; with TWTY_FIX32 its 4 bytes hold a TW_FIX32.
inline constexpr TW_UINT16 TWTY_INT16 = 0x1;
inline constexpr TW_UINT16 TWTY_UINT16 = 0x4;
inline constexpr TW_UINT16 TWTY_BOOL = 0x6;
inline constexpr TW_UINT16 TWTY_FIX32 = 0x7;

// Pixel types, transfer mechanism, units.
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;
inline constexpr TW_UINT16 TWPT_PALETTE = 3;
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWUN_INCHES = 0;

// Identity values.
inline constexpr TW_UINT16 TWLG_ENGLISH = 2;
inline constexpr TW_UINT16 TWCY_USA = 1;

// An identity of version 1.0 in English (USA) for the control and image groups, speaking TWAIN
// 1.protocolMinor; names and Id empty.
inline TW_IDENTITY BaseIdentity(TW_UINT16 protocolMinor) {
    // Value-initialization zeroes every byte: Id is 0, MinorNum 0 gives version 1.0, and Info and
    // the three names are empty terminated strings.
    TW_IDENTITY id{};
    id.Version.MajorNum = 1;
    id.Version.Language = TWLG_ENGLISH;
    id.Version.Country = TWCY_USA;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = protocolMinor;
    // BaseIdentity(9), for example, announces protocol 1.9 with SupportedGroups 0x3.
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    return id;
}

}  // namespace platform::twain
