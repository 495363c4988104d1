/*
 * Gives the folder-scan overview the similar-image service's path getter and setter, and sets its
 * scan scale: for no entries at construction, then for the folder listing's size in
 * setScanScale().
 */
#include "app/Controller/Right/Top/Similar/SimilarTopOverviewController.hpp"

#include "app/Similar/SimilarService.hpp"

SimilarTopOverviewController::SimilarTopOverviewController()
    : FolderScanTopOverviewController("Similar",
                                      {SimilarService::moduleIndex, [] { return SimilarService::path(); },
                                       [](std::string path) { SimilarService::setPath(std::move(path)); }}) {
    percentScale = SimilarService::percentScale(0);
}

void SimilarTopOverviewController::setScanScale() {
    percentScale = SimilarService::percentScale(SimilarService::listing().size());
}
