/*
 * Checks cookie deletion against a real store file on disk. The fixture serializes a list of
 * cookies to the path the storage object reports, and the tests then delete through that object
 * and read back both the remaining cookies and the raw file. The delete calls return a value that
 * tests true on failure, so EXPECT_FALSE around them means success.
 */
#include "platform/foundation/HTTPCookieStorage.hpp"

#include "platform/foundation/BinaryCookies.hpp"
#include "platform/foundation/FileManager.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Path, value and expiry are the same for each cookie made here, so two of them differ only by
// domain and name.
HTTPCookie cookie(std::string domain, std::string name) {
    HTTPCookie c;
    c.domain = std::move(domain);
    c.name = std::move(name);
    c.path = "/";
    c.value = "1";
    c.expiresDate = Date(1900000000);
    return c;
}

class HTTPCookieStorageTest : public ::testing::Test {
protected:
    void write(const std::vector<HTTPCookie>& cookies) {
        BinaryCookies file;
        // The last field, i / 2, gives neighbours the same number: four cookies get 0, 0, 1, 1.
        for (std::size_t i = 0; i < cookies.size(); ++i)
            file.records.push_back({cookies[i], BinaryCookies::encodeRecord(cookies[i]), i / 2});
        file.metadata = "meta";
        fs::create_directories(fs::path(path()).parent_path());
        // ASSERT_FALSE returns from the enclosing function, which is why write has to return void.
        ASSERT_FALSE(FileManager::defaultManager().replaceContents(path(), file.serialize()));
        ::chmod(path().c_str(), 0640);
    }
    const std::string& path() const { return storage.path(); }

    // Must stay declared before storage: members are built in order, and storage, which isn't
    // handed the root, takes a path below its home.
    TempRoot root;
    HTTPCookieStorage storage = HTTPCookieStorage::sharedCookieStorageForGroupContainerIdentifier("Cookies");
};

TEST_F(HTTPCookieStorageTest, TheGroupsFileLiesInTheUsersCookiesFolder) {
    EXPECT_EQ(path(), (fs::path(root.home()) / "Library/Cookies/Cookies.binarycookies").string());
    // A missing file gives no value at all, whereas a damaged one gives an empty list.
    EXPECT_FALSE(storage.cookies().has_value());
    EXPECT_TRUE(storage.deleteCookie(cookie(".a.com", "x")));
    EXPECT_FALSE(fs::exists(path())) << "deleting creates no store";
}

TEST_F(HTTPCookieStorageTest, ADeletionRewritesTheStoreWithoutThatCookie) {
    write({cookie(".a.com", "one"), cookie(".a.com", "two"), cookie(".b.com", "one"),
           cookie(".c.com", "three")});
    EXPECT_FALSE(storage.deleteCookie(cookie(".a.com", "two")));
    // ".a.com" also has a "one", which must survive, so a match on name alone would fail the
    // checks below.
    EXPECT_FALSE(storage.deleteCookie(cookie(".b.com", "one")));
    EXPECT_FALSE(storage.deleteCookie(cookie(".zzz.com", "one"))) << "a cookie the store lacks is no failure";
    auto left = storage.cookies();
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 2u);
    EXPECT_EQ((*left)[0].name, "one");
    EXPECT_EQ((*left)[0].domain, ".a.com");
    EXPECT_EQ((*left)[1].domain, ".c.com");
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the store keeps its mode";
    for (const auto& entry : fs::directory_iterator(fs::path(path()).parent_path()))
        EXPECT_EQ(entry.path().filename(), "Cookies.binarycookies") << "no temporary file stays";
    auto data = FileManager::defaultManager().contentsAtPath(path());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->ends_with("meta"));
}

TEST_F(HTTPCookieStorageTest, SeveralCookiesGoInOneRewrite) {
    write({cookie(".a.com", "one"), cookie(".a.com", "two"), cookie(".b.com", "one")});
    // Starts at a value neither call should yield, so the checks prove that removed is set, and
    // the second call must replace the 2 with 0.
    std::size_t removed = 9;
    EXPECT_FALSE(storage.deleteCookies(
        {cookie(".a.com", "one"), cookie(".b.com", "one"), cookie(".z.com", "q")}, &removed));
    EXPECT_EQ(removed, 2u) << "the cookie the store lacks is not counted";
    auto left = storage.cookies();
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ((*left)[0].name, "two");
    EXPECT_FALSE(storage.deleteCookies({cookie(".z.com", "q")}, &removed));
    EXPECT_EQ(removed, 0u);
}

TEST_F(HTTPCookieStorageTest, ADamagedStoreReadsAsEmptyAndIsNeverWritten) {
    write({cookie(".a.com", "one"), cookie(".b.com", "two")});
    auto data = *FileManager::defaultManager().contentsAtPath(path());
    // One flipped bit is enough for the whole store to read as empty.
    data[30] ^= 0x01;
    ASSERT_FALSE(FileManager::defaultManager().replaceContents(path(), data));
    auto cookies = storage.cookies();
    ASSERT_TRUE(cookies);
    EXPECT_TRUE(cookies->empty());
    EXPECT_TRUE(storage.deleteCookie(cookie(".a.com", "one")));
    // The refused deletion must leave the damaged bytes exactly as they were.
    EXPECT_EQ(*FileManager::defaultManager().contentsAtPath(path()), data);
}

} // namespace
