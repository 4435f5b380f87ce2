-- Template of an enterprise log file: the operation log.
CREATE TABLE rizi (
  "user"  VARCHAR(20),
  "date"  VARCHAR(19),
  context TEXT
);

PRAGMA user_version = 1;
