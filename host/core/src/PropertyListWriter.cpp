/*
 * Serialises a Value to XML text and replaces a file with it. toXml() returns an empty string when
 * the value cannot be written, and writeXmlFile() then stops before touching the disk. Otherwise
 * the text goes to a temporary file that is renamed over the target, so a failed write leaves the
 * old file in place.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PropertyListNodes.h"
#include "host/Process.h"
#include "host/PropertyList.h"
#include "host/WriteAll.h"

namespace host::plist {

std::string toXml(const Value& value)
{
    plist_t root = nodes::fromValue(value);
    if (!root)
        return {};
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    std::string text = xml ? std::string(xml, length) : std::string();
    if (xml)
        plist_to_xml_free(xml);
    return text;
}

bool writeXmlFile(const std::string& path, const Value& value)
{
    const std::string xml = toXml(value);
    if (xml.empty() || path.empty())
        return false;

    // The temporary file shares the target's folder, as rename() works only within one filesystem:
    // a/b.plist uses a/.b.plist.XXXXXX.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    // The new file keeps the mode of the one it replaces, or gets the usual mode of a newly created file.
    struct stat old {};
    // fchmod() ignores the umask, so it is applied by hand: mask 022 gives 0644.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~process::fileCreationMask());
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, xml.data(), xml.size()) && fsync(fd) == 0;
    // close() stands first so that it runs even when ok is already false.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace host::plist
