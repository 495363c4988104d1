/*
 * Binds the shared module overview to the similar-image scan and gives typed access to the upper
 * half.
 */
#include "app/Controller/Right/Bottom/Similar/SimilarBottomOverViewController.hpp"

#include "app/Controller/Right/Top/Similar/SimilarTopOverviewController.hpp"
#include "app/Similar/SimilarService.hpp"

SimilarBottomOverViewController::SimilarBottomOverViewController()
    : ModuleBottomOverviewController("Similar", SimilarService::scan) {}

// Null when the upper screen is of another type.
SimilarTopOverviewController* SimilarBottomOverViewController::getSimilarOverViewController() {
    return dynamic_cast<SimilarTopOverviewController*>(topOverview());
}
