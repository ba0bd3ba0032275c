// The About text: the version, the licence situation and the libraries the
// program was built with, with their versions and licences.
#pragma once

#include <QString>

namespace trimscribe {

// The About page as HTML, ending with a link to the help's contents.
QString AboutHtml(const QString& helpContentsUrl);

}  // namespace trimscribe
