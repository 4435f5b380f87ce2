-- Template of an enterprise log file: the operation log.
CREATE TABLE rizi (
  "user"  VARCHAR(20),
  "date"  VARCHAR(19),
  context TEXT
);
-- The log viewer selects by date range.
CREATE INDEX rizi_date ON rizi ("date");

PRAGMA user_version = 1;
