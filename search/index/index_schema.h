#pragma once

#include <cstdint>
#include <string>

// The versions of the index's tables, alike for both back ends. An index changes shape one step a
// version, so that an index of an older version is brought up to date with its rows; the steps add
// (tables, columns, indexes), and a version's rows stay readable to the versions that came before
// it where the change allows. A step that takes away what older readers use raises the version
// they are refused from.
namespace search {

// This program's version of the tables.
inline constexpr int kSchemaVersion = 9;
// The oldest version brought up to date step by step, and read as it is; an index older than
// that is made anew (its tokens were folded differently).
inline constexpr int kOldestMigrated = 2;
// The oldest program version that reads an index this one wrote. A later step that older readers
// would misread raises it; one they only do not know of (a column, a table) leaves it.
inline constexpr int kReadableFrom = 3;
// The same for the embedded index: version 8 dropped the table of word pairs that version 7's
// readers ask phrases of (the shared index never had one); version 9 keeps the pages' texts in
// runs, where version 8's readers would look for them in the pages' rows.
inline constexpr int kEmbeddedReadableFrom = 9;
// The version programs before the stored schema read from the old marker (SQLite's user_version,
// the table orvik_index_version): they drop an index whose old marker differs, so it stays at this.
inline constexpr int kOldMarker = 2;

// The version an index says it has: 0 for none (an empty database).
struct TStoredSchema {
    std::int64_t version = 0;
    std::int64_t readableFrom = 0;
};

// Raises TIndexFault::Corrupt unless the schema table holds one row.
void CheckMarkerRows(std::int64_t rows);

// What a writer does with the index it found.
enum class TSchemaPlan {
    Build,    // none, or one older than kOldestMigrated: made anew
    Migrate,  // older: the steps from its version on
    Use,      // this version
};

// Raises TIndexError (TIndexFault::Newer, kNewerIndexMessage) for an index of a newer version:
// nothing is changed in it.
TSchemaPlan WriterPlan(const TStoredSchema &stored);

// Raises TIndexError for an index a reader cannot use: none, or one made anew before it is read
// (TIndexFault::Missing with notBuilt), or a newer one whose rows this version would misread
// (TIndexFault::Newer).
void CheckReadable(const TStoredSchema &stored, const std::string &notBuilt);

}  // namespace search
