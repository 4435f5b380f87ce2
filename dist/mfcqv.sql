-- System database: the enterprises with their settings, and the last sign-in.
CREATE TABLE qvsys (
  nsdjh        VARCHAR(20) COLLATE NOCASE NOT NULL UNIQUE,
  qymc         VARCHAR(200),
  f_picture    TEXT,
  f_key_path   TEXT,
  f_out_type   VARCHAR(1),
  f_scan_type  VARCHAR(2),
  f_bian       INTEGER,
  f_cs_date    VARCHAR(2),
  f_back       VARCHAR(10),
  f_back_date  DATETIME,
  f_back_path  TEXT,
  f_begin      VARCHAR(1),
  f_fpdm       BIT,
  f_threshold  INTEGER DEFAULT 128,
  f_Contrast   INTEGER DEFAULT 0,
  f_Brightness INTEGER DEFAULT 0,
  f_scan_para  CHAR(1) DEFAULT '0'
);

CREATE TABLE pass (
  f_pos  VARCHAR(20) COLLATE NOCASE,
  f_pass TEXT
);
-- f_pass is set by the build tool from the configured initial branch-management password.
INSERT INTO pass (f_pos, f_pass) VALUES ('', '');

PRAGMA user_version = 1;
