# The tree of bench/uninstall-home.sh: a home of many applications at the top of /Applications,
# each built as shipped applications are (a framework with Versions/Current and a helper inside
# it, a second framework, plug-ins, a login item, an XPC service, localised resources, a code
# signature), their leftovers in the Library folders and near misses around them. Writes, one
# path a line, every bundle and leftover the scan must offer.
#
#     uninstall_home.py ROOT HOME APPLICATIONS EXPECTED-FILE
import os
import sys

root, home, count, expected_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
L, U = f"{root}/Library", f"{home}/Library"
folders = {"lp": f"{L}/Preferences", "la": f"{L}/LaunchAgents", "ld": f"{L}/LaunchDaemons",
           "ph": f"{L}/PrivilegedHelperTools", "si": f"{L}/StartupItems", "up": f"{U}/Preferences",
           "ua": f"{U}/LaunchAgents", "ss": f"{U}/Saved Application State", "co": f"{U}/Containers",
           "wk": f"{U}/WebKit", "as": f"{U}/Application Support", "sh": f"{root}/Users/Shared"}
for f in folders.values():
    os.makedirs(f, exist_ok=True)
expected = []


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"x" * size)


def plist(identifier, name, executable="binary"):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
            f"<key>CFBundleIdentifier</key><string>{identifier}</string>"
            f"<key>CFBundleName</key><string>{name}</string>"
            f"<key>CFBundleExecutable</key><string>{executable}</string></dict></plist>\n")


def bundle(path, identifier, name, extra=0):
    # Folder, Contents, Info.plist, MacOS, the executable: five entries and the extras.
    os.makedirs(f"{path}/Contents/MacOS", exist_ok=True)
    with open(f"{path}/Contents/Info.plist", "w") as f:
        f.write(plist(identifier, name))
    write(f"{path}/Contents/MacOS/binary", 4000)
    for k in range(extra):
        write(f"{path}/Contents/Resources/r{k}.dat", 100 + k)


def framework(path, identifier, files, helper=None):
    version = f"{path}/Versions/A"
    os.makedirs(f"{version}/Resources", exist_ok=True)
    with open(f"{version}/Resources/Info.plist", "w") as f:
        f.write(plist(identifier, os.path.basename(path)))
    name = os.path.basename(path)[:-len(".framework")]
    write(f"{version}/{name}", 30000)
    for k in range(files):
        write(f"{version}/Resources/part{k}.dat", 200 + k)
    if helper:
        bundle(f"{version}/Helpers/{helper[1]}.app", helper[0], helper[1])
    os.symlink("A", f"{path}/Versions/Current")
    os.symlink(f"Versions/Current/{name}", f"{path}/{name}")
    os.symlink("Versions/Current/Resources", f"{path}/Resources")


made = 0
for i in range(count):
    name, vendor = f"App {i:04d}", f"com.vendor{i:04d}"
    ident = f"{vendor}.app{i:04d}"
    app = f"{root}/Applications/{name}.app"
    contents = f"{app}/Contents"
    os.makedirs(f"{contents}/MacOS", exist_ok=True)
    with open(f"{contents}/Info.plist", "w") as f:
        f.write(plist(ident, name))
    write(f"{contents}/PkgInfo", 8)
    write(f"{contents}/MacOS/binary", 20000 + i)
    for k in range(48):
        write(f"{contents}/Resources/resource{k}.dat", 500 + 10 * k + i)
    for lang in ("en", "de", "fr", "ja", "Base"):
        for k in range(4):
            write(f"{contents}/Resources/{lang}.lproj/Strings{k}.strings", 60 + k)
    write(f"{contents}/_CodeSignature/CodeResources", 3000)
    framework(f"{contents}/Frameworks/Kit.framework", f"{vendor}.kit", 12, (f"{ident}.kithelper", "Kit Helper"))
    framework(f"{contents}/Frameworks/Util.framework", f"{vendor}.util", 8)
    bundle(f"{contents}/PlugIns/Share.appex", f"{ident}.share", "Share", 2)
    bundle(f"{contents}/PlugIns/Filter.plugin", f"{ident}.filter", "Filter", 2)
    bundle(f"{contents}/Library/LoginItems/{name} Helper.app", f"{ident}.helper", f"{name} Helper")
    bundle(f"{contents}/XPCServices/Service.xpc", f"{ident}.service", "Service", 1)
    expected.append(app)

    # Four leftovers each: its preferences, its container and its login item's, its support folder.
    write(f"{folders['up']}/{ident}.plist", 300 + i)
    write(f"{folders['co']}/{ident}/Data/store", 2000 + i)
    write(f"{folders['co']}/{ident}.helper/Data/store", 1500 + i)
    write(f"{folders['as']}/{name}/settings", 1000 + i)
    expected += [f"{folders['up']}/{ident}.plist", f"{folders['co']}/{ident}",
                 f"{folders['co']}/{ident}.helper", f"{folders['as']}/{name}"]
    # Near misses: the vendor's other products, folders named alike.
    os.mkdir(f"{folders['co']}/{vendor}.other{i}")
    os.mkdir(f"{folders['as']}/{name} Extras")
    open(f"{folders['up']}/{vendor}.other.plist", "w").close()
    open(f"{folders['lp']}/{vendor}.app{i + 1:04d}x.plist", "w").close()
    os.mkdir(f"{folders['ss']}/{vendor}.other.savedState")

with open(expected_file, "w") as f:
    f.write("\n".join(expected) + "\n")
