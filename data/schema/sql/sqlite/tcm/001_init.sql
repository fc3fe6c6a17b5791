-- Clinic data shared by every clinic of a database: clinics, staff accounts,
-- patients, visits, each clinic's own catalogue and prices, the version row.
-- Every clinic-scoped table carries shopId and refuses a row without it.
-- Dates are stored as ISO text with a "T" and milliseconds, the form the
-- SQLite driver binds a QDateTime in, so comparisons with bound dates hold.

CREATE TABLE hs_meta (
    name TEXT NOT NULL PRIMARY KEY,
    value TEXT
);

CREATE TABLE "user" (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    shopId INTEGER NOT NULL,
    shopName TEXT,
    name TEXT,
    userid TEXT,
    pwd TEXT,
    gender TEXT,
    address TEXT,
    fee NUMERIC,
    power TEXT,
    per TEXT,
    role TEXT,
    type INTEGER
);
CREATE INDEX ix_user_userid ON "user" (userid);
CREATE INDEX ix_user_shop ON "user" (shopId);

CREATE TABLE version (
    flag INTEGER,
    version TEXT
);

CREATE TABLE shop (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    contactName TEXT,
    tel TEXT,
    address TEXT
);
CREATE INDEX ix_shop_name_tel ON shop (name, tel);

CREATE TABLE pat (
    PatId INTEGER PRIMARY KEY AUTOINCREMENT,
    shopId INTEGER NOT NULL,
    name TEXT,
    gender TEXT,
    age INTEGER,
    tel TEXT,
    tel1 INTEGER,
    address TEXT,
    wrDate TIMESTAMP
);
CREATE INDEX ix_pat_shop_name ON pat (shopId, name);
CREATE INDEX ix_pat_shop_tel1 ON pat (shopId, tel1);

-- outpatNum is the key a visit is updated by, so it must never name two rows.
CREATE TABLE his_reg_a (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    outpatNum TEXT NOT NULL,
    shopId INTEGER NOT NULL,
    patId INTEGER,
    drId INTEGER,
    clinicTimes INTEGER,
    tcmDisease TEXT,
    symIds TEXT,
    prContent TEXT,
    fee NUMERIC,
    returnPhone TEXT,
    wrDate TIMESTAMP NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))
);
CREATE UNIQUE INDEX ux_his_reg_a_outpatnum ON his_reg_a (outpatNum);
CREATE INDEX ix_his_reg_a_shop_date ON his_reg_a (shopId, wrDate);
CREATE INDEX ix_his_reg_a_pat ON his_reg_a (patId, wrDate);

CREATE TABLE herb_shop (
    aid INTEGER PRIMARY KEY AUTOINCREMENT,
    shopId INTEGER NOT NULL,
    Id INTEGER,
    type INTEGER,
    name TEXT,
    pinyin TEXT,
    price NUMERIC,
    Unit TEXT,
    bigUnit TEXT,
    dosage TEXT,
    useway TEXT,
    spec TEXT,
    stock NUMERIC,
    classid INTEGER,
    sbf TEXT,
    toxicity TEXT,
    taboo TEXT,
    supplier TEXT,
    flag INTEGER,
    strLen INTEGER
);
CREATE INDEX ix_herb_shop_shop_id ON herb_shop (shopId, Id);

CREATE TABLE ope_shop (
    shopId INTEGER NOT NULL,
    OpeId INTEGER,
    name TEXT,
    Pinyin TEXT,
    price NUMERIC,
    disPrice NUMERIC,
    disDt1 TIMESTAMP,
    disDt2 TIMESTAMP,
    times INTEGER,
    class TEXT,
    useway TEXT,
    ids TEXT,
    strLen INTEGER
);
CREATE INDEX ix_ope_shop_shop_ope ON ope_shop (shopId, OpeId);
