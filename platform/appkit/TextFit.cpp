/*
 * Keeps one process-wide listener and hands each report straight to it; while none is set, reports
 * are dropped.
 */
#include "platform/appkit/TextFit.hpp"

namespace {
TextFit::Listener& listener() {
    static TextFit::Listener shared;
    return shared;
}
} // namespace

void TextFit::setListener(Listener l) {
    listener() = std::move(l);
}

bool TextFit::listening() {
    return bool(listener());
}

void TextFit::report(const TextFitReport& r) {
    if (listener()) listener()(r);
}
