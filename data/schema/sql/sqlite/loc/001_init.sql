-- The workstation's own knowledge file (db/loc.db): searchable names, option
-- panels, the treatment catalogue and its tree, syndrome points, formulas.
-- Names and lists marked as cipher columns hold the installation's cipher text.

CREATE TABLE hs_meta (
    name TEXT NOT NULL PRIMARY KEY,
    value TEXT
);

CREATE TABLE aliases (
    type INTEGER,
    id INTEGER,
    name2 TEXT,
    pinyin TEXT,
    ids TEXT,
    classid INTEGER,
    mutex TEXT,
    gender TEXT,
    childTag TEXT,
    stdTag TEXT,
    exTag TEXT,
    strLen INTEGER
);
CREATE INDEX ix_aliases_strlen ON aliases (strLen);
CREATE INDEX ix_aliases_type_id ON aliases (type, id);

CREATE TABLE symptom_option (
    aid INTEGER,
    class TEXT,
    title TEXT,
    symId INTEGER,
    gender TEXT,
    name2 TEXT,
    mutex TEXT,
    childTag TEXT,
    tongTag TEXT,
    classId INTEGER
);
CREATE INDEX ix_symptom_option_class ON symptom_option (class, aid);

CREATE TABLE symptom_option_sub (
    fid INTEGER,
    tag INTEGER,
    title TEXT,
    symId INTEGER,
    gender TEXT,
    name2 TEXT,
    mutex TEXT,
    childTag TEXT,
    tongTag TEXT,
    classId INTEGER
);
CREATE INDEX ix_symptom_option_sub_fid ON symptom_option_sub (fid);

CREATE TABLE ope (
    Id INTEGER,
    name2 TEXT,
    Ids TEXT,
    pinyin TEXT,
    class TEXT,
    useway TEXT,
    strlen INTEGER
);
CREATE INDEX ix_ope_id ON ope (Id);
CREATE INDEX ix_ope_name2 ON ope (name2);

CREATE TABLE tbltree (
    tblname TEXT NOT NULL PRIMARY KEY,
    tree TEXT
);

CREATE TABLE symptom_acu (
    synId INTEGER,
    symid INTEGER,
    acuId TEXT,
    acuName TEXT
);
CREATE INDEX ix_symptom_acu_syn ON symptom_acu (synId, symid);

CREATE TABLE pre (
    preid INTEGER PRIMARY KEY,
    herbIds TEXT,
    useway TEXT
);
