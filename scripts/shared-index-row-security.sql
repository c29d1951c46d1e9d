-- Keeps each indexing workstation's role to the rows of its own document roots in a shared index
-- (PostgreSQL's row-level security). Run once by the tables' owner, after the first indexer made
-- them:   psql "postgresql://server/buero" -f scripts/shared-index-row-security.sql
-- then name each writing role's roots (the names of `root.NAME = ...` in search.conf):
--   INSERT INTO orvik_writer_roots(role, root) VALUES ('ws_anna', 'Rechnungen');
-- and give the writing roles their rights on the rows (not on the tables' shape):
--   GRANT SELECT, INSERT, UPDATE, DELETE ON orvik_files, orvik_pages TO ws_anna;
--   GRANT USAGE ON SEQUENCE orvik_files_id_seq, orvik_pages_id_seq TO ws_anna;
--   GRANT SELECT ON orvik_schema, orvik_index_version TO ws_anna;
-- Reading stays open to every role that may select (a reader reads every row, as before); a
-- writing role may add, change and remove only rows whose path starts with one of its roots, and
-- pages only of such rows. The owner is not bound (it makes and migrates the tables, and drops the
-- rows that belong to no root). Running the script again changes nothing.

SET client_min_messages = warning;
BEGIN;

CREATE TABLE IF NOT EXISTS orvik_writer_roots(role name NOT NULL, root bytea NOT NULL, PRIMARY KEY (role, root));
REVOKE ALL ON orvik_writer_roots FROM PUBLIC;
GRANT SELECT ON orvik_writer_roots TO PUBLIC;

-- Whether the current role may write a row of this stored path ("ROOT/..."): its first part is one
-- of the role's roots. Plain SQL, so that the planner inlines it into the policies.
CREATE OR REPLACE FUNCTION orvik_may_write(path bytea) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (SELECT 1 FROM orvik_writer_roots r
                   WHERE r.role = current_user
                     AND substring(path FROM 1 FOR length(r.root) + 1) = r.root || '\x2f'::bytea)
$$;

ALTER TABLE orvik_files ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS orvik_read ON orvik_files;
DROP POLICY IF EXISTS orvik_add ON orvik_files;
DROP POLICY IF EXISTS orvik_change ON orvik_files;
DROP POLICY IF EXISTS orvik_remove ON orvik_files;
CREATE POLICY orvik_read ON orvik_files FOR SELECT USING (true);
CREATE POLICY orvik_add ON orvik_files FOR INSERT WITH CHECK (orvik_may_write(path));
CREATE POLICY orvik_change ON orvik_files FOR UPDATE USING (orvik_may_write(path)) WITH CHECK (orvik_may_write(path));
CREATE POLICY orvik_remove ON orvik_files FOR DELETE USING (orvik_may_write(path));

ALTER TABLE orvik_pages ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS orvik_read ON orvik_pages;
DROP POLICY IF EXISTS orvik_add ON orvik_pages;
DROP POLICY IF EXISTS orvik_change ON orvik_pages;
DROP POLICY IF EXISTS orvik_remove ON orvik_pages;
CREATE POLICY orvik_read ON orvik_pages FOR SELECT USING (true);
CREATE POLICY orvik_add ON orvik_pages FOR INSERT
    WITH CHECK (orvik_may_write((SELECT f.path FROM orvik_files f WHERE f.id = file)));
CREATE POLICY orvik_change ON orvik_pages FOR UPDATE
    USING (orvik_may_write((SELECT f.path FROM orvik_files f WHERE f.id = file)))
    WITH CHECK (orvik_may_write((SELECT f.path FROM orvik_files f WHERE f.id = file)));
CREATE POLICY orvik_remove ON orvik_pages FOR DELETE
    USING (orvik_may_write((SELECT f.path FROM orvik_files f WHERE f.id = file)));

COMMIT;
