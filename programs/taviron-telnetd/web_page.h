// What the web page is made of: the folder of its built files and the page
// itself with the BBS's name as its title.
#pragma once

#include <string>

namespace taviron::telnetd {

// The built page's folder: "web" beside the adapter when there is one (a
// build tree), else the installed one.
std::string WebRoot();

// The BBS's name from the node's TAVIRON.CFG (its first line that is no
// comment) as UTF-8; empty when there is none.
std::string BbsName(const std::string& nodeDirectory);

// `page` with every "@BBS_NAME@" replaced by `name`, escaped for HTML.
std::string WithTitle(const std::string& page, const std::string& name);

}  // namespace taviron::telnetd
