// What About says; the library versions are the build's, read when it was
// configured, and Qt's also as it runs.
#include "ui/about.h"

#include <QtGlobal>

namespace trimscribe {

namespace {

// A version the build did not record: the library is not part of it.
QString Version(const char* version) {
  const QString text = QString::fromUtf8(version);
  return text.isEmpty() ? QString("not in this build") : text;
}

#ifndef TRIMSCRIBE_TESSERACT_VERSION
// Each macro gets a fallback just when the build did not define it, so the code below compiles
// either way and a recorded version is left as it is.
#define TRIMSCRIBE_TESSERACT_VERSION ""
#endif
#ifndef TRIMSCRIBE_OPENCV_VERSION
#define TRIMSCRIBE_OPENCV_VERSION ""
#endif
#ifndef TRIMSCRIBE_POPPLER_VERSION
#define TRIMSCRIBE_POPPLER_VERSION ""
#endif
#ifndef TRIMSCRIBE_VERSION
#define TRIMSCRIBE_VERSION ""
#endif

}  // namespace

QString AboutHtml(const QString& helpContentsUrl) {
  QString qt = QString::fromUtf8(QT_VERSION_STR);
  // QT_VERSION_STR is fixed when this code is compiled, while qVersion() asks the Qt library
  // loaded now. A shared Qt can be replaced without a rebuild, so the second version is added when
  // the two differ.
  if (qt != QString::fromUtf8(qVersion()))
    qt += QString(" (running with %1)").arg(QString::fromUtf8(qVersion()));
  struct Library {
    const char* Name;
    QString Version;
    const char* Licence;
    const char* Use;
  };
  const Library libraries[] = {
      {"Qt", qt, "LGPL-3.0 (or GPL-2.0/3.0)", "windows, images and SVG"},
      {"Tesseract", Version(TRIMSCRIBE_TESSERACT_VERSION), "Apache-2.0",
       "reading a chart's tick labels, with its English data"},
      {"OpenCV", Version(TRIMSCRIBE_OPENCV_VERSION), "Apache-2.0",
       "image processing for the digitizer"},
      {"Poppler", Version(TRIMSCRIBE_POPPLER_VERSION), "GPL-2.0-or-later", "reading PDF charts"},
  };
  QString rows;
  for (const Library& library : libraries) {
    // This form of arg() fills the four places in one pass, so a percent sign inside a value is
    // not taken for a place marker. The version is escaped; the other three are the literals
    // above, so a new entry there must already be valid HTML.
    rows += QString("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                .arg(QString::fromUtf8(library.Name), library.Version.toHtmlEscaped(),
                     QString::fromUtf8(library.Licence), QString::fromUtf8(library.Use));
  }
  // The rows go in as finished HTML and must not be escaped again. The address is escaped because
  // it lands inside a quoted attribute, where a quote mark would end it.
  return QString(
             "<h2>Trimscribe %1</h2>"
             "<p>Editor for measurement-microphone correction curves.</p>"
             "<p><b>Licence.</b> The Trimscribe developers have not published a licence for "
             "Trimscribe: all rights are reserved. The libraries it uses keep their own "
             "licences, listed below; Poppler's GPL applies to a program that is distributed "
             "linked with it.</p>"
             "<p><b>Built with</b></p>"
             "<table cellpadding=\"3\"><tr><th align=\"left\">Library</th>"
             "<th align=\"left\">Version</th><th align=\"left\">Licence</th>"
             "<th align=\"left\">Used for</th></tr>%2</table>"
             "<p>Fonts: Liberation Sans (SIL Open Font License 1.1) where installed.</p>"
             "<p><a href=\"%3\">Help contents</a></p>")
      .arg(Version(TRIMSCRIBE_VERSION), rows, helpContentsUrl.toHtmlEscaped());
}

}  // namespace trimscribe
