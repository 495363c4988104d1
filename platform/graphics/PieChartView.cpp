#include "platform/graphics/PieChartView.hpp"

#include "platform/appkit/QtConversions.hpp"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool& animationsEnabled() {
    static bool enabled = true;
    return enabled;
}

Qt::Alignment legendSide(const ChartLegend& legend) {
    switch (legend.horizontalAlignment) {
    case LegendHorizontalAlignment::left:
        return Qt::AlignLeft;
    case LegendHorizontalAlignment::right:
        return Qt::AlignRight;
    case LegendHorizontalAlignment::center:
        break;
    }
    return legend.verticalAlignment == LegendVerticalAlignment::top ? Qt::AlignTop : Qt::AlignBottom;
}

} // namespace

PieChartView::PieChartView(QWidget* parent) : QWidget(parent) {
    chart_ = new QChart();
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chartView_ = new QChartView(chart_, this);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setStyleSheet("background: transparent");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chartView_);
    center_ = new QLabel(this);
    center_->setAlignment(Qt::AlignCenter);
    center_->setAttribute(Qt::WA_TransparentForMouseEvents);
    center_->hide();
    rebuild();
}

PieChartView::~PieChartView() = default;

void PieChartView::setAnimationsEnabled(bool enabled) {
    animationsEnabled() = enabled;
}

void PieChartView::setData(std::optional<PieChartData> data) {
    data_ = std::move(data);
    highlighted_.reset();
    rebuild();
}

void PieChartView::notifyDataSetChanged() {
    rebuild();
}

void PieChartView::rebuild() {
    chart_->removeAllSeries();
    chart_->setTitle(QString::fromStdString(descriptionText));
    auto* series = new QPieSeries();
    series->setPieSize(0.85);
    series->setHoleSize(drawHoleEnabled ? 0.45 : 0.0);
    if (data_) {
        for (const PieChartDataSet& set : data_->dataSets) {
            for (std::size_t i = 0; i < set.entries.size(); ++i) {
                const PieChartDataEntry& entry = set.entries[i];
                QString label = QString::fromStdString(entry.label);
                if (data_->drawValues) label += QString(" %1").arg(entry.value);
                auto* slice = series->append(label, entry.value);
                if (!set.colors.empty()) slice->setBrush(toQColor(set.colors[i % set.colors.size()]));
                // The room between slices is a border in the background's colour.
                slice->setPen(QPen(Qt::white, std::max(0.0, set.sliceSpace)));
                slice->setLabelVisible(drawEntryLabelsEnabled);
                slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
                slice->setLabelColor(Qt::white);
                QObject::connect(slice, &QPieSlice::clicked, this, [this, i] { selectSlice(i); });
            }
        }
    }
    chart_->addSeries(series);
    chart_->legend()->setVisible(legend.enabled);
    chart_->legend()->setAlignment(legendSide(legend));
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    QFont legendFont = chart_->legend()->font();
    legendFont.setPointSizeF(11);
    chart_->legend()->setFont(legendFont);
    placeCenterText();
}

void PieChartView::placeCenterText() {
    const bool shown = !centerAttributedText.string.empty();
    center_->setVisible(shown);
    if (!shown) return;
    center_->setText(QString::fromStdString(centerAttributedText.string));
    if (centerAttributedText.font) center_->setFont(toQFont(*centerAttributedText.font));
    QPalette palette = center_->palette();
    palette.setColor(QPalette::WindowText,
                     toQColor(centerAttributedText.foregroundColor.value_or(Color::white())));
    center_->setPalette(palette);
    const QRectF plot = chart_->plotArea();
    center_->setGeometry(chartView_->mapFromScene(plot).boundingRect());
    center_->raise();
}

void PieChartView::animate(double, double yAxisDuration) {
    if (!animationsEnabled() || yAxisDuration <= 0) {
        chart_->setAnimationOptions(QChart::NoAnimation);
        return;
    }
    chart_->setAnimationDuration(static_cast<int>(yAxisDuration * 1000));
    chart_->setAnimationOptions(QChart::SeriesAnimations);
    // The opening plays when the slices are put in anew.
    rebuild();
}

void PieChartView::selectSlice(std::size_t index) {
    if (!data_ || data_->dataSets.empty() || index >= data_->dataSets.front().entries.size()) return;
    const auto series = chart_->series();
    if (!series.empty())
        if (auto* pie = qobject_cast<QPieSeries*>(series.front())) {
            const auto slices = pie->slices();
            for (int i = 0; i < slices.size(); ++i)
                slices[i]->setExploded(static_cast<std::size_t>(i) == index);
        }
    highlighted_ = index;
    if (delegate) delegate->chartValueSelected(*this, data_->dataSets.front().entries[index], index);
}

void PieChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCenterText();
}
