#pragma once

#include <string>
#include <string_view>

// Names as the system's bytes: no character set is assumed, and a name that is not UTF-8 is as good
// as any other.

// The folder part of a name, as the system resolves it: "a/b" -> "a", "b" -> ".", "/b" -> "/".
std::string FolderOf(const std::string &name);
// The part after the last slash.
std::string LastPartOf(const std::string &name);
// `name` inside `folder`.
std::string Inside(const std::string &folder, std::string_view name);

// The file a name leads to: symbolic links followed, also to a file that does not exist yet, so
// that a save writes the file and the link stays a link. A relative link is taken from its own
// folder. A link is followed as the kernel's protected_symlinks rule allows, whatever that switch
// says on this system: in a folder that is sticky and writable by everyone, only a link owned by
// the follower or by the folder's owner. Throws FileError (Step::Create, EACCES, on `path`) for
// a link the rule refuses.
std::string FollowLinks(const std::string &path);
