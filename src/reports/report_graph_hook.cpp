// The graph of a report: a raster plot on the stack draws it through
// DrawReportGraph and is discarded; the PDF writer overrides the hook.
#include "graphics/graph_layout.h"
#include "graphics/standard_plot.h"
#include "reports/basefile.h"

int ReportGraphs::DrawReportGraphHook(DomainStats* domain, StatList* list, int id, uint32_t kind,
                                      const char* fileName, const char* keyLabel, const char* title,
                                      int sortKey, int rowLimit, int graphTitleId) {
  StandardPlot plot;
  const int drawn = DrawReportGraph(&plot, domain, list, id, kind, fileName, title, keyLabel,
                                    sortKey, rowLimit, graphTitleId);
  plot.DestroyImage();
  return drawn;
}
