#pragma once

/// The event types of `processEvent` in clear matching and in merging. Each passes over those of the other.
namespace Kofafm::KeyEvent {

inline constexpr long DeleteMatchKeys = 10;  ///< Each `name` is a key.
inline constexpr long UpdateMergeKeys = 11;  ///< Each `name` is an old key, and its `value` the new one.
inline constexpr long UpdateMatchKeys = 12;  ///< Likewise.
inline constexpr long DumpMergeKeys = 13;    ///< Appends to "mergerInfo.log" in the log folder.
inline constexpr long DumpMatchKeys = 14;    ///< Appends to "matchInfo.log" in the log folder.

}  // namespace Kofafm::KeyEvent
