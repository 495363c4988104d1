#pragma once
// A case that changes one module's entry of the module table: the built bundle is the main one,
// and the module's categories are put back afterwards, so the suites sharing the table stay apart.
// With `shipped`, every case starts from the bundle's own table, whatever ran before.

#include "app/AppModuleService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

// What a scan reported, in order.
struct ScanReports {
    std::vector<std::pair<std::string, std::int64_t>> progress;
    std::vector<float> percents;
    int done = 0;

    float percentSum() const { return std::accumulate(percents.begin(), percents.end(), 0.0f); }
};

class ModuleTableTest : public ::testing::Test {
protected:
    explicit ModuleTableTest(std::int64_t moduleIndex, bool shipped = false)
        : moduleIndex_(moduleIndex), shipped_(shipped) {}

    void SetUp() override {
        MainQueue::drain();
        static const auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
        ASSERT_TRUE(bundle);
        Bundle::setMain(*bundle);
        saved_ = module().categories;
        if (!shipped_) return;
        auto path = bundle->pathForResource("TidvelModules", "plist");
        ASSERT_TRUE(path);
        auto table = PropertyList::read(*path);
        ASSERT_TRUE(table);
        std::string error;
        auto modules = AppModuleService::modulesFromPropertyList(*table, error);
        ASSERT_TRUE(modules) << error;
        module().categories = (*modules)[moduleIndex_].categories;
    }
    void TearDown() override { module().categories = saved_; }

    Module& module() const { return AppModuleService::appModules()[moduleIndex_]; }
    std::vector<Category>& categories() const { return *module().categories; }

    // A whole scan as the screens start it: on the global queue, its reports drained here.
    template <class Scan> static ScanReports scanOnGlobal(Scan scan) {
        auto reports = std::make_shared<ScanReports>();
        DispatchQueue::global().async([reports, scan] {
            scan([reports](const std::string& t, std::int64_t s) { reports->progress.emplace_back(t, s); },
                 [reports](float p) { reports->percents.push_back(p); }, [reports] { reports->done += 1; });
        });
        EXPECT_TRUE(MainQueue::drainUntil([&] { return reports->done > 0; }, std::chrono::seconds(30)));
        MainQueue::drain();
        return *reports;
    }

private:
    std::int64_t moduleIndex_;
    bool shipped_;
    std::optional<std::vector<Category>> saved_;
};
