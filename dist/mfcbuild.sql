-- Template of an enterprise data file: invoices, staged results, operators, result names,
-- goods lines and the print preview's scratch table.
CREATE TABLE dktemp (
  fpdm   VARCHAR(10) COLLATE NOCASE,
  fphm   VARCHAR(8) COLLATE NOCASE,
  kprq   DATETIME,
  xfdjh  CHAR(20) COLLATE NOCASE,
  nsdjh  CHAR(20) COLLATE NOCASE,
  jhjje  REAL,
  jhjse  REAL,
  sl     REAL,
  mw     TEXT,
  sy     VARCHAR(16) COLLATE NOCASE,
  jg     VARCHAR(2),
  rq     DATETIME,
  rzrq   DATETIME,
  csrq   DATETIME,
  dklb   CHAR(1),
  dnbh   CHAR(2),
  sfrz   VARCHAR(1),
  rzcs   SMALLINT,
  file   VARCHAR(40),
  ybs    INTEGER,
  hzfw   VARCHAR(1),
  xfmc   VARCHAR(128),
  gfmc   VARCHAR(128),
  wphs   VARCHAR(4),
  macno  VARCHAR(30),
  mytx   VARCHAR(40)
);
CREATE INDEX dktemp_sy ON dktemp (sy);
CREATE INDEX dktemp_fpdm_fphm ON dktemp (fpdm, fphm);
-- The index key after each date orders a list sorted by that date without a sort of its own.
CREATE INDEX dktemp_csrq_sy ON dktemp (csrq, sy);
-- Covers the month statistics, which run after every stored invoice.
CREATE INDEX dktemp_rzrq_sy ON dktemp (rzrq, sy, jg, ybs, jhjje, jhjse);

CREATE TABLE dkdatain (
  sy     VARCHAR(31) COLLATE NOCASE,
  kprq   DATETIME,
  fpdm   VARCHAR(10) COLLATE NOCASE,
  fphm   VARCHAR(8) COLLATE NOCASE,
  xfdjh  CHAR(20) COLLATE NOCASE,
  nsdjh  CHAR(20) COLLATE NOCASE,
  jhjje  REAL,
  jhjse  REAL,
  mw     TEXT,
  bb     VARCHAR(2),
  jg     VARCHAR(2),
  rq     DATETIME,
  file   VARCHAR(40)
);
CREATE INDEX dkdatain_sy ON dkdatain (sy);

CREATE TABLE qv_user (
  f_user     VARCHAR(20) COLLATE NOCASE NOT NULL UNIQUE,
  f_name     VARCHAR(50),
  f_password TEXT,
  f_scan     BIT DEFAULT 0,
  f_query    BIT DEFAULT 0,
  f_edit     BIT DEFAULT 0,
  f_out      BIT DEFAULT 0,
  f_in       BIT DEFAULT 0,
  f_print    BIT DEFAULT 0,
  f_back     BIT DEFAULT 0,
  f_sdlr     BIT DEFAULT 0,
  f_rest     BIT DEFAULT 0,
  f_sysconf  BIT DEFAULT 0,
  f_delAll   BIT DEFAULT 0
);
-- The built-in operator; the build tool stores the hash of the configured initial password.
INSERT INTO qv_user (f_user, f_name, f_password, f_scan, f_query, f_edit, f_out, f_in, f_print, f_back, f_sdlr,
                     f_rest, f_sysconf, f_delAll)
VALUES ('admin', '系统管理员', '', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);

CREATE TABLE jgmc (
  id VARCHAR(2),
  mc VARCHAR(50)
);
INSERT INTO jgmc (id, mc) VALUES
  ('00', '认证通过'),
  ('01', '确认通过'),
  ('02', '认证未通过'),
  ('03', '本月已认证'),
  ('04', '资格认定前'),
  ('06', '待认证');

CREATE TABLE BarCodeInvDetail (
  fpdm       VARCHAR(10) COLLATE NOCASE,
  fphm       VARCHAR(8) COLLATE NOCASE,
  GoodsIndex INTEGER,
  GoodsName  VARCHAR(128),
  GoodsUnit  VARCHAR(32),
  GoodsNum   VARCHAR(24)
);
CREATE INDEX BarCodeInvDetail_fpdm_fphm ON BarCodeInvDetail (fpdm, fphm);

-- Scratch copy of dktemp rows for printing; rebuilt whenever a list is printed.
CREATE TABLE dktemp_sor (
  fpdm   VARCHAR(10) COLLATE NOCASE,
  fphm   VARCHAR(8) COLLATE NOCASE,
  kprq   DATETIME,
  xfdjh  CHAR(20) COLLATE NOCASE,
  nsdjh  CHAR(20) COLLATE NOCASE,
  jhjje  REAL,
  jhjse  REAL,
  sl     REAL,
  mw     TEXT,
  sy     VARCHAR(16) COLLATE NOCASE,
  jg     VARCHAR(2),
  rq     DATETIME,
  rzrq   DATETIME,
  csrq   DATETIME,
  dklb   CHAR(1),
  dnbh   CHAR(2),
  sfrz   VARCHAR(1),
  rzcs   SMALLINT,
  file   VARCHAR(40),
  ybs    INTEGER,
  hzfw   VARCHAR(1),
  xfmc   VARCHAR(128),
  gfmc   VARCHAR(128),
  wphs   VARCHAR(4),
  macno  VARCHAR(30),
  mytx   VARCHAR(40)
);

PRAGMA user_version = 1;
