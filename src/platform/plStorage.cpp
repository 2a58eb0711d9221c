/*
 * Classifies a disk from what sysfs says about its device number. DiskOf resolves the number to a
 * device folder, steps up from a partition to its disk and reads the rotational flag there; only a
 * disk not flagged 0 has its driver and vendor compared with known virtual ones.
 */
#include "plStorage.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The first characters of a small system file, empty when it cannot be read.
std::string ReadLine(const std::string &Path)
{
    std::string Text;
    if (FILE *F = std::fopen(Path.c_str(), "re")) {
        char Buf[64];
        if (std::fgets(Buf, sizeof Buf, F))
            Text = Buf;
        std::fclose(F);
    }
    return Text;
}

std::string LinkName(const std::string &Path)
{
    char Buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t N = readlink(Path.c_str(), Buf, sizeof Buf - 1);
    if (N <= 0)
        return {};
    const std::string Target(Buf, size_t(N));
    return Target.substr(Target.rfind('/') + 1);
}

} // namespace

TDiskKind DiskOf(uint64_t Device)
{
    const std::string Node = "/sys/dev/block/" + std::to_string(major(dev_t(Device))) + ':'
        + std::to_string(minor(dev_t(Device)));
    char Real[PATH_MAX];
    if (!realpath(Node.c_str(), Real))
        return TDiskKind::Unknown;
    // For 8:1 this may be ".../block/sda/sda1", which has no queue folder, so the last part is cut
    // to leave ".../block/sda".
    std::string Disk = Real;
    // A partition's folder lies inside the folder of its disk, which holds the queue.
    if (access((Disk + "/queue/rotational").c_str(), R_OK) != 0)
        Disk.erase(Disk.rfind('/'));
    const std::string Rotational = ReadLine(Disk + "/queue/rotational");
    if (Rotational.empty())
        return TDiskKind::Unknown;
    if (Rotational[0] == '0')
        return TDiskKind::Solid;
    const std::string Driver = LinkName(Disk + "/device/driver");
    const std::string Vendor = ReadLine(Disk + "/device/vendor");
    // rfind with position 0 tests for a prefix, so padding or a line break after the vendor's name
    // does no harm.
    if (Driver == "virtio_blk" || Driver == "vbd" || Vendor.rfind("QEMU", 0) == 0
        || Vendor.rfind("VMware", 0) == 0 || Vendor.rfind("Msft", 0) == 0 || Vendor.rfind("VBOX", 0) == 0)
        return TDiskKind::Virtual;
    return TDiskKind::Rotating;
}
