// The open panel's logic under a root, without its widget: typed paths are Mac paths ("~", relative
// and file:// ones understood), links are refused wherever they stand on a path, nothing climbs
// above "/", the places and entries are named as a Mac names them.
#include "platform/appkit/RootedPanelModel.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Refusal = RootedPanelModel::Refusal;
using Kind = RootedPanelModel::Kind;

// Failed comparisons print these names instead of bare enum numbers. The switch has no default, so
// a compiler that checks switches can point out an enumerator added later; "?" is reached only by
// a value that matches no case.
const char* shown(Refusal r) {
    switch (r) {
    case Refusal::none:
        return "none";
    case Refusal::outside:
        return "outside";
    case Refusal::link:
        return "link";
    case Refusal::missing:
        return "missing";
    case Refusal::notAPath:
        return "notAPath";
    }
    return "?";
}

// Ann's home inside a root, with a folder outside the root and links to it and within the home.
struct AnnsHome {
    // Members are initialised in the order they are declared, and sibling is built from
    // root.path(), so root has to stay above it.
    TempRoot root;
    // The process id keeps test programs that run at the same time from sharing, and deleting, one
    // another's folder.
    fs::path outside = fs::temp_directory_path() / ("tidvel-panel-outside-" + std::to_string(::getpid()));
    // This host path begins with the root's own text without lying inside the root: for a root
    // "/tmp/r" it is "/tmp/r-sibling". A check that only compared leading characters would take it
    // for a path inside.
    fs::path sibling = fs::path(root.path().string() + "-sibling");

    AnnsHome() {
        for (const char* folder : {"/Users/ann/Documents/Old", "/Users/ann/Desktop", "/Users/ann/Pictures",
                                   "/Users/ann/My Pictures", "/Applications"})
            root.makeFolder(folder);
        root.writeFile("/Users/ann/notes.txt", "notes");
        root.writeFile("/Users/ann/.hidden", "x");
        fs::create_directories(outside / "inner");
        fs::create_directories(sibling / "Users/ann");
        // An absolute link that leads out of the root. Creating a link fails when the folder it
        // goes into is missing, so Documents must have been made by now.
        fs::create_directory_symlink(outside, root / "/Users/ann/Documents/Elsewhere");
        // A relative link resolves from the folder that holds it, here Documents, and so reaches
        // /Users/ann/Pictures. It stays within the root, which shows that a link is refused for
        // being a link and not for where it leads.
        fs::create_directory_symlink("../Pictures", root / "/Users/ann/Documents/Inside");
    }
    ~AnnsHome() {
        // The error_code overloads report failure without throwing; an exception that left a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(outside, ec);
        fs::remove_all(sibling, ec);
    }
    OpenPanel foldersPanel() const {
        OpenPanel panel;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        return panel;
    }
};

} // namespace

// The relative cases all start from /Users/ann/Documents, shown once before the loop. They share
// one model, so they also rely on typed() leaving the shown folder as it was.
TEST(RootedPanelModel, ATypedPathIsAMacPathOrSaysWhyNot) {
    AnnsHome t;
    RootedPanelModel model(t.foldersPanel(), t.root.path().string(), "/Users/ann");
    ASSERT_TRUE(model.showFolder("/Users/ann/Documents"));
    const std::string host = t.root.path().string();
    struct Case {
        std::string text;
        // The path is checked for refusals too: a text that is no path comes back unchanged, a
        // path that climbs too far comes back joined but not folded, and a path through a link
        // comes back cut off at the link.
        std::string path;
        Refusal refusal;
    };
    // From /Users/ann/Documents, "../../.." goes up three levels and lands exactly on "/", while a
    // fourth ".." is refused as outside. "Elsewhere/inner" is refused at the link, but in
    // "Elsewhere/.." the ".." takes the link's name away again, so Documents itself is the answer
    // and nothing is refused. In URLs "%20" becomes a space, and an empty host or "localhost" is
    // accepted where "server" is not.
    const Case cases[] = {
        {"~", "/Users/ann", Refusal::none},
        {"~/", "/Users/ann", Refusal::none},
        {"~/Pictures", "/Users/ann/Pictures", Refusal::none},
        {"~ann/Desktop", "/Users/ann/Desktop", Refusal::none},
        {"~bob", "/Users/bob", Refusal::missing},
        {"Old", "/Users/ann/Documents/Old", Refusal::none},
        {"./Old/", "/Users/ann/Documents/Old", Refusal::none},
        {"../Pictures", "/Users/ann/Pictures", Refusal::none},
        {"Nowhere", "/Users/ann/Documents/Nowhere", Refusal::missing},
        {"/Users/ann/Pictures", "/Users/ann/Pictures", Refusal::none},
        {"//Users//ann/", "/Users/ann", Refusal::none},
        {"/", "/", Refusal::none},
        {"file:///Users/ann/My%20Pictures/", "/Users/ann/My Pictures", Refusal::none},
        {"file://localhost/Users/ann", "/Users/ann", Refusal::none},
        {"file://server/Users/ann", "file://server/Users/ann", Refusal::notAPath},
        {"file://", "file://", Refusal::notAPath},
        {"https://example.com/Users/ann", "https://example.com/Users/ann", Refusal::notAPath},
        // The host's own spelling of a folder inside the root names nothing on the Mac.
        {host + "/Users/ann", host + "/Users/ann", Refusal::missing},
        {"file://" + host + "/Users/ann", host + "/Users/ann", Refusal::missing},
        {t.sibling.string() + "/Users/ann", t.sibling.string() + "/Users/ann", Refusal::missing},
        {t.outside.string(), t.outside.string(), Refusal::missing},
        // Nothing climbs above "/".
        {"../../..", "/", Refusal::none},
        {"../../../..", "/Users/ann/Documents/../../../..", Refusal::outside},
        {"/../Users", "/../Users", Refusal::outside},
        {"~/../../.." + host, "/Users/ann/../../.." + host, Refusal::outside},
        // A link is refused wherever it stands, and named.
        {"Elsewhere", "/Users/ann/Documents/Elsewhere", Refusal::link},
        {"Elsewhere/inner", "/Users/ann/Documents/Elsewhere", Refusal::link},
        {"Elsewhere/..", "/Users/ann/Documents", Refusal::none},
        {"Inside", "/Users/ann/Documents/Inside", Refusal::link},
    };
    for (const Case& c : cases) {
        const RootedPanelModel::Named named = model.typed(c.text);
        EXPECT_EQ(named.path, c.path) << c.text;
        EXPECT_STREQ(shown(named.refusal), shown(c.refusal)) << c.text;
    }
}

// The refusals are built by hand, so their paths need not exist on disk; only the wording is under
// test. The outside message leaves out the path it is given, here "..", while the other three name
// it.
TEST(RootedPanelModel, TheRefusalsSpeakOfMacPathsInThePanelsWords) {
    AnnsHome t;
    OpenPanel panel = t.foldersPanel();
    RootedPanelModel english(panel, t.root.path().string(), "/Users/ann");
    EXPECT_EQ(english.refusalText({"..", Refusal::outside}),
              "You can only select files or directories in '/'");
    EXPECT_EQ(english.refusalText({"/Users/ann/Documents/Elsewhere", Refusal::link}),
              "/Users/ann/Documents/Elsewhere is a link, and links are not followed here.");
    EXPECT_EQ(english.refusalText({"/Users/ann/x", Refusal::missing}), "/Users/ann/x can't be found.");
    EXPECT_EQ(english.refusalText({"ftp://x", Refusal::notAPath}),
              "ftp://x is neither a path nor a file:// address.");

    // The panel's own words take the place of the English ones, with "%@" standing for the path.
    // They are set before the second model is made from the panel.
    panel.outsideRootMessage = "Nur in '/'";
    panel.words.isALink = "%@ ist ein Link.";
    panel.words.notFound = "%@ fehlt.";
    panel.words.notAPath = "%@ ist kein Pfad.";
    RootedPanelModel german(panel, t.root.path().string(), "/Users/ann");
    EXPECT_EQ(german.refusalText({"..", Refusal::outside}), "Nur in '/'");
    EXPECT_EQ(german.refusalText({"/a", Refusal::link}), "/a ist ein Link.");
    EXPECT_EQ(german.refusalText({"/b", Refusal::missing}), "/b fehlt.");
    EXPECT_EQ(german.refusalText({"c", Refusal::notAPath}), "c ist kein Pfad.");
}

// Links are listed as links, hidden files and, where only folders are chosen, files are not.
TEST(RootedPanelModel, EntriesTellLinksFromFolders) {
    AnnsHome t;
    // A link to a file, unlike the two in Documents, which lead to folders. It is expected only
    // where files may be chosen.
    fs::create_symlink("notes.txt", t.root / "/Users/ann/to-notes");
    struct Case {
        bool files;
        std::vector<std::pair<std::string, Kind>> entries;
    };
    // Comparing whole vectors checks the order as well as the contents. The file .hidden is in
    // neither list.
    const Case cases[] = {
        {false,
         {{"Desktop", Kind::folder},
          {"Documents", Kind::folder},
          {"My Pictures", Kind::folder},
          {"Pictures", Kind::folder}}},
        {true,
         {{"Desktop", Kind::folder},
          {"Documents", Kind::folder},
          {"My Pictures", Kind::folder},
          {"Pictures", Kind::folder},
          {"notes.txt", Kind::file},
          {"to-notes", Kind::link}}},
    };
    for (const Case& c : cases) {
        OpenPanel panel = t.foldersPanel();
        panel.canChooseFiles = c.files;
        RootedPanelModel model(panel, t.root.path().string(), "/Users/ann");
        ASSERT_TRUE(model.showFolder("/Users/ann"));
        std::vector<std::pair<std::string, Kind>> seen;
        for (const auto& e : model.entries()) {
            seen.emplace_back(e.name, e.kind);
            EXPECT_EQ(e.path, "/Users/ann/" + e.name);
        }
        EXPECT_EQ(seen, c.entries) << "files " << c.files;
    }
    // Links that lead to folders are listed even though this panel takes folders only, and they
    // keep their place in the name order ahead of "Old".
    RootedPanelModel model(t.foldersPanel(), t.root.path().string(), "/Users/ann");
    ASSERT_TRUE(model.showFolder("/Users/ann/Documents"));
    std::vector<std::pair<std::string, Kind>> seen;
    for (const auto& e : model.entries())
        seen.emplace_back(e.name, e.kind);
    const std::vector<std::pair<std::string, Kind>> documents = {
        {"Elsewhere", Kind::link}, {"Inside", Kind::link}, {"Old", Kind::folder}};
    EXPECT_EQ(seen, documents);
}

// The way up stops at "/"; a link, a file or a missing folder is not shown.
TEST(RootedPanelModel, TheFolderShownStaysInsideTheRootAndOffLinks) {
    AnnsHome t;
    RootedPanelModel model(t.foldersPanel(), t.root.path().string(), "/Users/ann");
    ASSERT_TRUE(model.showFolder("/Users/ann/Documents/Old"));
    std::vector<std::string> ups;
    // The loop ends when enclosingFolder() returns nothing at "/". The assertion inside it
    // matters: if showFolder() failed, the folder would stay the same and the loop would go round
    // without end.
    while (auto up = model.enclosingFolder()) {
        ups.push_back(*up);
        ASSERT_TRUE(model.showFolder(*up));
    }
    EXPECT_EQ(ups, (std::vector<std::string>{"/Users/ann/Documents", "/Users/ann", "/Users", "/"}));
    EXPECT_EQ(model.folder(), "/");
    // The walk up has left the model on "/", so each refused call must return false and also leave
    // that folder in place.
    for (const char* refused : {"/Users/ann/Documents/Elsewhere", "/Users/ann/Documents/Inside",
                                "/Users/ann/notes.txt", "/Users/nobody", "/.."}) {
        EXPECT_FALSE(model.showFolder(refused)) << refused;
        EXPECT_EQ(model.folder(), "/") << refused;
    }
}

// The home is named after its folder, as the Mac's sidebar names it, not after the login; the
// usual folders of a home follow in the panel's words, those there that are no links.
TEST(RootedPanelModel, PlacesAreTheRootTheHomeAndItsFolders) {
    AnnsHome t;
    // Downloads exists here only as a link, so it must be absent from the places below.
    fs::create_directory_symlink(t.outside, t.root / "/Users/ann/Downloads");
    OpenPanel panel = t.foldersPanel();
    RootedPanelModel english(panel, t.root.path().string(), "/Users/ann");
    using Place = RootedPanelModel::Place;
    EXPECT_EQ(english.places(), (std::vector<Place>{{"/", "/"},
                                                    {"ann", "/Users/ann"},
                                                    {"Desktop", "/Users/ann/Desktop"},
                                                    {"Documents", "/Users/ann/Documents"},
                                                    {"Pictures", "/Users/ann/Pictures"},
                                                    {"Applications", "/Applications"}}));
    panel.words.pictures = "圖片";
    panel.words.desktop = "桌面";
    RootedPanelModel chinese(panel, t.root.path().string(), "/Users/ann");
    const auto places = chinese.places();
    // The size is asserted first because the next checks index into the list. Desktop is at 2 and
    // Pictures at 4, after "/", the home and, between them, Documents.
    ASSERT_EQ(places.size(), 6u);
    EXPECT_EQ(places[2], (Place{"桌面", "/Users/ann/Desktop"}));
    EXPECT_EQ(places[4], (Place{"圖片", "/Users/ann/Pictures"}));
}

// The panel opens on the folder it is given, as a host path inside the root or a Mac path; on the
// home when that is no folder it may show; on "/" without a home.
TEST(RootedPanelModel, TheStartFolder) {
    AnnsHome t;
    const std::string host = t.root.path().string();
    struct Case {
        std::string home;
        std::string directory; // a path for the panel's directoryURL
        std::string start;
    };
    // A host path loses the root's part, so host + "/Users/ann/Pictures" opens /Users/ann/Pictures
    // and the root itself opens "/". A link or a folder outside falls back to the home, and a home
    // that does not exist falls back to "/".
    const Case cases[] = {
        {"/Users/ann", host + "/Users/ann/Pictures", "/Users/ann/Pictures"},
        {"/Users/ann", "/Users/ann/Desktop", "/Users/ann/Desktop"},
        {"/Users/ann", host, "/"},
        {"/Users/ann", host + "/Users/ann/Documents/Elsewhere", "/Users/ann"},
        {"/Users/ann", t.outside.string(), "/Users/ann"},
        {"/Users/ann", "", "/Users/ann"},
        {"/Users/gone", "/Users/gone/Desktop", "/"},
    };
    for (const Case& c : cases) {
        OpenPanel panel = t.foldersPanel();
        // An empty directory stands for a panel that was given no folder, so directoryURL keeps
        // its default instead of getting a URL made from an empty path.
        if (!c.directory.empty())
            panel.directoryURL = URL::fileURLWithPath(c.directory, true).absoluteString();
        RootedPanelModel model(panel, host, c.home);
        EXPECT_EQ(model.startFolder(), c.start) << c.directory;
    }
}
