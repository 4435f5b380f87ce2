-- Region database: values of the organisation-code check (GB 11714) and the regions.
CREATE TABLE charinfo (
  id   VARCHAR(1) COLLATE NOCASE,
  name VARCHAR(10)
);
INSERT INTO charinfo (id, name) VALUES
  ('0', '0'), ('1', '1'), ('2', '2'), ('3', '3'), ('4', '4'),
  ('5', '5'), ('6', '6'), ('7', '7'), ('8', '8'), ('9', '9'),
  ('A', '10'), ('B', '11'), ('C', '12'), ('D', '13'), ('E', '14'), ('F', '15'), ('G', '16'),
  ('H', '17'), ('I', '18'), ('J', '19'), ('K', '20'), ('L', '21'), ('M', '22'), ('N', '23'),
  ('O', '24'), ('P', '25'), ('Q', '26'), ('R', '27'), ('S', '28'), ('T', '29'), ('U', '30'),
  ('V', '31'), ('W', '32'), ('X', '33'), ('Y', '34'), ('Z', '35');

-- Weights of positions 1 to 8 of the organisation code.
CREATE TABLE jiaquan (
  id   VARCHAR(2),
  name VARCHAR(10)
);
INSERT INTO jiaquan (id, name) VALUES
  ('1', '3'), ('2', '7'), ('3', '9'), ('4', '10'), ('5', '5'), ('6', '8'), ('7', '4'), ('8', '2');

CREATE TABLE RegionMas (
  id   VARCHAR(10),
  name VARCHAR(50)
);
INSERT INTO RegionMas (id, name) VALUES
  ('0', '一般地区'),
  ('1', '一般地区（代码校验）'),
  ('2', '发票代码号码双录地区');

PRAGMA user_version = 1;
