// The page of one project.
export interface ProjectDetailPageProps {
  projectId: string;
  navigate: (route: string, options?: { replace?: boolean }) => void;
  openSettings: (tab?: string) => void;
  say: (text: string) => void;
}

export function ProjectDetailPage({ projectId }: ProjectDetailPageProps) {
  return <div className="pp-page" data-project={projectId} />;
}
