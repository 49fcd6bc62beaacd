// A site kept in a PostgreSQL database as one set of tables: moving the whole set aside into a
// schema of its own, for a restore that replaces the site. Drops nothing, and leaves the
// station mark's advisory lock alone (its key is the schema's name, not a table's).
#pragma once

#include <string>

namespace shiplog::recman {

// Moves the site the connection's search_path finds (the first of its schemas that holds the
// record file catalog shiplog_file or the plain files' shiplog_flat) into the new schema
// "<that schema>_replaced_<stamp>" (a number after it when that is taken; the schema's part cut
// so that the name stays within the server's 63 characters): shiplog_file, shiplog_flat and
// every table whose name begins with "rec_", with their indexes and identity sequences, in one
// server transaction. The set stays whole there: a connection whose search_path names the new
// schema sees the replaced site. The caller holds the site alone (STATIONS.LCK). True with the
// new schema in `schema` and the tables moved in `moved` (0, `schema` empty, when the database
// holds no site); false with the server's message in `error`, nothing moved.
bool MovePostgresSiteAside(const std::string& conninfo, const std::string& stamp, std::string& schema, int& moved,
                           std::string& error);

}  // namespace shiplog::recman
